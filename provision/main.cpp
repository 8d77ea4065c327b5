// vardolin-provision: sets up many Kestrune units at once from a data file,
// without a display, and reports what each unit received.
//
// The command line is read before Qt starts; the program needs only QtCore
// and Qt SerialPort, so it runs over ssh with no display at all.
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/data_file.h"
#include "platform/console.h"
#include "platform/file_calls.h"
#include "platform/simulator_ports.h"
#include "platform/stop_requests.h"
#include "platform/system_ports.h"
#include "provision/options.h"
#include "provision/port_targets.h"
#include "provision/provisioner.h"

namespace {

using namespace vardolin;
using namespace vardolin::provision;

int CannotStart(const std::string& message) {
  std::fprintf(stderr, "vardolin-provision: %s\n", message.c_str());
  return kExitCannotStart;
}

std::string RealPath(const std::string& path) { return files::RealPath(path); }

}  // namespace

int main(int argc, char** argv) {
  ProvisionOptions options;
  try {
    options = ParseProvisionArgs(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& error) {
    std::fprintf(stderr, "vardolin-provision: %s\nTry 'vardolin-provision --help'.\n",
                 error.what());
    return kExitCannotStart;
  }
  if (options.help) {
    const std::string_view help = ProvisionHelp();
    std::fwrite(help.data(), 1, help.size(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("vardolin-provision %s\n", VARDOLIN_VERSION);
    return 0;
  }

  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("vardolin-provision");

  // The values: the window's data file, read by the window's reader.
  RunPlan plan;
  try {
    const std::optional<DataFileValues> values = LoadDataFile(options.data_file);
    if (!values) {
      return CannotStart("the data file " + options.data_file +
                         " is empty: it holds no values to write");
    }
    plan.values = *values;
  } catch (const Error& error) {
    return CannotStart(error.what());
  }
  plan.verify_only = options.verify_only;
  plan.phonebook = options.phonebook;
  plan.sms = options.sms;
  plan.timeout_ms = options.timeout_ms;

  // The report is written at the end: a folder it cannot go to is said now,
  // before any unit is touched.
  if (!options.report.empty() && !files::MayCreateIn(files::FolderOf(options.report))) {
    return CannotStart("cannot write the report " + options.report + ": its folder " +
                       files::FolderOf(options.report) + " is not writable or does not exist");
  }

  // The ports, numbered as the window's chooser numbers them.
  const std::string simulator_folder =
      options.simulator_folder.empty() ? SimulatorPortFolder() : options.simulator_folder;
  if (options.all_simulators || !options.simulator_folder.empty()) {
    if (const auto problem = SimulatorFolderProblem(simulator_folder)) {
      return CannotStart("the simulator folder " + simulator_folder + " cannot be used: " +
                         *problem);
    }
  }
  std::vector<PortTarget> targets;
  try {
    PortRegistry registry(SystemPortSources(simulator_folder, SerialByIdFolder()));
    targets = ResolvePorts(options.ports, options.all_simulators, registry.Scan(), &RealPath);
  } catch (const Error& error) {
    return CannotStart(error.what());
  }

  const bool terminal = StandardOutputIsTerminal();
  const std::optional<TerminalSize> size = StandardOutputSize();
  const int columns = size ? size->columns : 80;
  // One line per unit only while they all fit on the screen.
  const bool redraw =
      terminal && (!size || targets.size() + 3 <= static_cast<std::size_t>(std::max(0, size->rows)));

  std::printf("vardolin-provision: %zu %s from %s: %s%s, %s at a time.\n", targets.size(),
              targets.size() == 1 ? "unit" : "units", options.data_file.c_str(),
              options.verify_only ? "compare " : "write and verify ",
              options.phonebook && options.sms ? "phonebook and SMS messages"
              : options.phonebook              ? "phonebook"
                                               : "SMS messages",
              options.jobs ? std::to_string(std::min<std::size_t>(*options.jobs, targets.size())).c_str()
                           : "all");
  std::fflush(stdout);

  Provisioner provisioner(options, std::move(targets), std::move(plan), stdout, redraw, columns);
  StopRequests stop_requests(
      [&provisioner](const std::string& reason) { provisioner.RequestStop(reason); });
  provisioner.Start([](int status) { QCoreApplication::exit(status); });
  return QCoreApplication::exec();
}
