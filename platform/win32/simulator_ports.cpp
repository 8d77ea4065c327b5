// Unit simulators on Windows: there are none. kestrune-sim serves a
// pseudo-terminal, which Windows does not have; under Wine a simulator's
// terminal is mapped to a COM port and listed as one (platform/win32/
// system_ports.cpp). So nothing is published here and nothing listed.
#include "platform/error.h"
#include "platform/simulator_ports.h"

namespace vardolin {

std::string SimulatorPortFolder() { return {}; }

std::optional<std::string> SimulatorFolderProblem(const std::string&) {
  return std::string("unit simulators publish their ports on Linux only; on Windows give the "
                     "COM port instead");
}

bool IsPseudoTerminalSlave(dev_t) { return false; }

std::vector<PublishedPort> ListPublishedPorts(const std::string&) { return {}; }

std::vector<PublishedPort> ListPublishedPorts(const std::string&, std::size_t,
                                              std::size_t* live) {
  if (live) *live = 0;
  return {};
}

std::optional<std::string> PublishedPortDevice(const std::string&) { return std::nullopt; }

bool PublishedPortAlive(const std::string&) { return false; }

PortPublication::PortPublication(const std::string&, const std::string& name,
                                 const std::string&)
    : name_(name) {
  throw Error("Cannot publish the port " + name + ": unit simulators run on Linux only");
}

PortPublication::~PortPublication() = default;

}  // namespace vardolin
