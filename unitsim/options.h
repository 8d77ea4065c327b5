#pragma once
// The command line of kestrune-sim.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "unitsim/at_module.h"
#include "unitsim/output_pacer.h"

namespace vardolin::unitsim {

struct ProgramOptions {
  ModuleOptions module;
  PacingOptions pacing;
  std::optional<std::string> publish_dir;  // default: vardolin::SimulatorPortFolder()
  std::optional<std::string> port_name;    // name of the published link; default "sim-<pid>"
  std::optional<std::string> sim_file;     // loaded at start, saved after each change and at exit
  bool demo = false;                       // start from the demo SIM when there is no SIM file yet
  std::optional<std::string> dump_state;   // SIM contents written here after each change
  std::optional<std::string> fault_log;    // one line per injected fault, appended as it happens
  bool seed_given = false;
  bool help = false;
  bool version = false;
};

// A command line that kestrune-sim cannot use; the message names the option.
class UsageError : public Error {
 public:
  using Error::Error;
};

// `args` without the program name. Throws UsageError.
ProgramOptions ParseCommandLine(const std::vector<std::string>& args);

// "AT+CPBW" or "AT+CPBW@3"; for the +CME/+CMS actions "AT+CMGW=322" or
// "AT+CMGW@2=322". Throws UsageError.
FaultRule ParseFaultRule(FaultRule::Action action, std::string_view text);

// What kestrune-sim --help prints.
std::string_view HelpText();

}  // namespace vardolin::unitsim
