// vardolin-provision: sets up many Kestrune units at once from a data file,
// without a display, and reports what each unit received; or, as a station,
// one unit after another as they are plugged in.
//
// The command line is read before Qt starts; the program needs only QtCore
// and Qt SerialPort, so it runs over ssh with no display at all. Everything
// that can refuse the run (the data file, its values, the report, the
// ports) is checked before any unit is opened.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/strict_data_file.h"
#include "platform/console.h"
#include "platform/file_calls.h"
#include "platform/simulator_ports.h"
#include "platform/stop_requests.h"
#include "platform/system_ports.h"
#include "provision/dry_run.h"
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

std::string RealPath(const std::string& path) {
  return files::RealPath(path);
}

std::string Sha256(const std::string& bytes) {
  return QCryptographicHash::hash(
             QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
             QCryptographicHash::Sha256)
      .toHex()
      .toStdString();
}

std::string WhatIsDone(const ProvisionOptions& options) {
  return std::string(options.verify_only ? "compare " : "write and verify ") +
         (options.phonebook && options.sms ? "phonebook and SMS messages"
          : options.phonebook              ? "phonebook"
                                           : "SMS messages");
}

// What a station waits for, in words.
std::string Watched(const ProvisionOptions& options) {
  std::vector<std::string> parts;
  for (const std::string& port : options.ports) parts.push_back(CleanDeviceText(port, 120));
  if (options.all_simulators) parts.push_back("any kestrune-sim");
  if (options.all_usb) parts.push_back("any USB serial adapter");
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == parts.size() ? " or " : ", ") + parts[i];
  }
  return text;
}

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

  // The values: exactly what the window saves, nothing a filter would cut.
  RunSetup setup;
  setup.options = options;
  std::string data_bytes;
  DataFileValues values;
  try {
    data_bytes = ReadDataFileBytes(options.data_file);
    values = ParseStrictDataFile(data_bytes);
  } catch (const DataFileFormatError& error) {
    return CannotStart("the data file " + options.data_file + " is not what the window saves: " +
                       error.what() + "; nothing was written to any unit");
  } catch (const Error& error) {
    return CannotStart(error.what());
  }
  const std::vector<CleanedValue> cleaned = ValuesTheFiltersChange(values);
  if (!cleaned.empty() && !options.accept_cleaned) {
    std::fprintf(stderr,
                 "vardolin-provision: the data file %s holds %zu %s that the window's filters "
                 "would change:\n",
                 options.data_file.c_str(), cleaned.size(),
                 cleaned.size() == 1 ? "value" : "values");
    for (const CleanedValue& value : cleaned) {
      std::fprintf(stderr, "  %s (line %zu): %s would be written as %s\n",
                   std::string(value.field).c_str(), value.line, QuotedValue(value.given).c_str(),
                   QuotedValue(value.cleaned).c_str());
    }
    std::fprintf(stderr,
                 "Nothing was written. Mend the file, or give --accept-cleaned to write the "
                 "values as cleaned (the report then says so).\n");
    return kExitCannotStart;
  }
  for (const CleanedValue& value : cleaned) {
    setup.header.cleaned.push_back(std::string(value.field) + " " + QuotedValue(value.given) +
                                   " as " + QuotedValue(value.cleaned));
  }
  setup.plan.values = values;
  setup.plan.verify_only = options.verify_only;
  setup.plan.phonebook = options.phonebook;
  setup.plan.sms = options.sms;
  setup.plan.timeout_ms = options.timeout_ms;
  setup.plan.expect_maker = options.expect_maker;
  setup.header.data_file = options.data_file;
  setup.header.data_sha256 = Sha256(data_bytes);
  setup.header.verify_only = options.verify_only;
  setup.header.phonebook = options.phonebook;
  setup.header.sms = options.sms;
  setup.header.version = VARDOLIN_VERSION;

  // The report: said now when it cannot be written, before any unit is
  // opened.
  const std::string today = LocalDate(std::chrono::system_clock::now());
  if (!options.report.empty()) {
    setup.report = std::make_unique<ReportFile>(options.report, setup.header, options.data_file);
    try {
      setup.report->Check(today);
    } catch (const Error& error) {
      return CannotStart(error.what());
    }
  }

  // The ports, numbered as the window's chooser numbers them; every running
  // simulator counted, so that none is left out without a word.
  const std::string simulator_folder =
      options.simulator_folder.empty() ? SimulatorPortFolder() : options.simulator_folder;
  if (options.all_simulators || !options.simulator_folder.empty()) {
    if (const auto problem = SimulatorFolderProblem(simulator_folder)) {
      return CannotStart("the simulator folder " + simulator_folder +
                         " cannot be used: " + *problem);
    }
  }
  auto live_simulators = std::make_shared<std::size_t>(0);
  PortSources sources = SystemPortSources(simulator_folder, SerialByIdFolder());
  if (sources.simulators) {
    sources.simulators = [simulator_folder, live_simulators] {
      return ListPublishedPorts(simulator_folder, kMaxListed, live_simulators.get());
    };
  }
  auto registry = std::make_shared<PortRegistry>(std::move(sources));
  std::vector<PortTarget> targets;
  std::string left_out;
  if (!options.station) {
    try {
      const std::vector<PortEntry> entries = registry->Scan();
      targets =
          ResolvePorts(options.ports, options.all_simulators, options.all_usb, entries, &RealPath);
    } catch (const Error& error) {
      return CannotStart(error.what());
    }
    for (std::size_t i = 0; i < options.ports.size() && i < targets.size(); ++i) {
      targets[i].label = options.labels[i];
    }
    std::size_t simulators = 0;
    for (const PortTarget& target : targets) {
      simulators += target.entry.identity.kind == PortKind::kSimulator ? 1 : 0;
    }
    std::size_t dropped = 0;
    if (targets.size() > kMaxPorts) {
      dropped = targets.size() - kMaxPorts;
      targets.resize(kMaxPorts);
    }
    if (options.all_simulators && *live_simulators > kMaxListed) {
      left_out = std::to_string(*live_simulators) + " simulators are running; " +
                 std::to_string(*live_simulators - kMaxListed) +
                 " of them are left out: the port list holds at most " +
                 std::to_string(kMaxListed) + " of them";
    }
    if (dropped > 0) {
      left_out += std::string(left_out.empty() ? "" : "; ") + std::to_string(dropped) +
                  " ports are left out: at most " + std::to_string(kMaxPorts) + " in one run";
    }
    (void)simulators;
  }

  const std::string data_name = CleanDeviceText(options.data_file, 200);
  std::string title;
  if (options.station) {
    title = "vardolin-provision station: " + data_name + " (" + WhatIsDone(options) + "), report " +
            CleanDeviceText(options.report, 200) + "; waiting for units on " + Watched(options) +
            ". Ctrl+C ends the shift.";
  } else {
    title = "vardolin-provision: " + std::to_string(targets.size()) +
            (targets.size() == 1 ? " unit" : " units") + " from " + data_name + ": " +
            WhatIsDone(options) + ", " +
            (options.jobs ? std::to_string(std::min<std::size_t>(
                                static_cast<std::size_t>(*options.jobs), targets.size()))
                          : std::string("all")) +
            " at a time.";
  }

  if (options.dry_run) {
    HeadlessValues shown;
    shown.Load(values);
    std::printf("%s\nDry run: nothing is opened, sent or written.\n", title.c_str());
    if (!setup.header.cleaned.empty()) {
      std::printf("Values written as the filters clean them (--accept-cleaned):\n");
      for (const std::string& line : setup.header.cleaned) std::printf("  %s\n", line.c_str());
    }
    std::fputs(DryRunText(shown, options.verify_only, options.phonebook, options.sms).c_str(),
               stdout);
    if (!options.expect_maker.empty()) {
      std::printf("Only a module that answers \"AT+CGMI\" with \"%s\" is set up.\n",
                  options.expect_maker.c_str());
    }
    if (options.station) {
      std::printf("A station would wait for units on %s.\n", Watched(options).c_str());
    } else {
      std::printf("Units:\n");
      for (std::size_t i = 0; i < targets.size(); ++i) {
        std::printf("  unit %zu  %s%s%s\n", i + 1, PortLabel(targets[i].entry).c_str(),
                    targets[i].label.empty() ? "" : "  label ", targets[i].label.c_str());
      }
      if (!left_out.empty()) std::printf("%s.\n", left_out.c_str());
    }
    if (setup.report) {
      files::Facts facts;
      const std::string path = setup.report->PathFor(today);
      std::printf("Report: %s (%s)\n", path.c_str(),
                  files::PathFacts(path, facts) == 0 ? "rows would be added to it" : "a new file");
    } else {
      std::printf("Report: none (--report not given)\n");
    }
    return 0;
  }

  if (setup.report) {
    try {
      setup.report->Open(today);
    } catch (const Error& error) {
      return CannotStart(error.what());
    }
  }
  if (!left_out.empty()) std::fprintf(stderr, "vardolin-provision: %s.\n", left_out.c_str());

  setup.title = title;
  const bool terminal = StandardOutputIsTerminal();
  ProgressView::Style style;
  style.terminal = terminal;
  const char* no_colour = std::getenv("NO_COLOR");
  style.colour = terminal && !(no_colour && *no_colour);
  style.station = options.station;

  Provisioner provisioner(std::move(setup), std::move(targets), stdout, style,
                          [] { return StandardOutputSize(); });
  if (options.station) {
    provisioner.Watch({[registry] { return registry->Scan(); }, &RealPath});
  }
  StopRequests stop_requests(
      [&provisioner](const std::string& reason) { provisioner.RequestStop(reason); });
  provisioner.Start([](int status) { QCoreApplication::exit(status); });
  return QCoreApplication::exec();
}
