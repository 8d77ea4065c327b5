/*
 * Turns the command line into one ProvisionOptions, or throws UsageError with a message for the
 * user. ParseProvisionArgs goes over the arguments twice: the first pass only looks for a help or
 * version request, the second takes options and ports in order. Checks that need the whole line,
 * such as a missing --data, come last. ParseInt and ParseSeconds turn numeric text into
 * range-checked values. Whether a named file or port exists is left to main.
 */
#include "provision/options.h"

#include <charconv>

#include "provision/report.h"

namespace vardolin::provision {

namespace {

// Printed as it stands, so the defaults and limits in the text are copies kept by hand. A change
// to kDefaultTimeoutMs (10000, shown as 10 seconds) or to an exit status must be made here too.
constexpr std::string_view kHelp = R"(Usage: vardolin-provision --data FILE [options] PORT...
       vardolin-provision --data FILE [options] --all-simulators
       vardolin-provision --help | --version

Sets up many Kestrune GSM lift-monitoring units at once, without a display:
the SIM phonebook and the six SMS messages of each unit are written from a
data file of the Vardolin window (.kvt), read back and compared, and a
report says what each unit received. Each unit gets the start-up handshake
("ATE"), is asked for its maker and serial number ("AT+CGMI", "AT+CGSN"),
then runs Save PBook and Save SMSs as the window runs them, with the same
read-back check.

A PORT is a device (/dev/ttyUSB0, the /dev/pts/N of a running kestrune-sim),
a link of /dev/serial/by-id (its full path or its name alone), a simulator's
published link, or COMn as the window's port chooser numbers the ports.
Nothing but the ports given is opened.

Options:
  --data FILE            the data file (29 lines, as the window saves it);
                         its values are cleaned as the window cleans them
  --all-simulators       every running kestrune-sim of the simulator folder
  --simulator-folder DIR where simulators publish their ports (default
                         $XDG_RUNTIME_DIR/kestrune-sim, or
                         /tmp/kestrune-sim-<uid>)
  --verify-only          write nothing: read the phonebook and list the
                         messages, and compare them with the data file
  --only phonebook|sms   only the phonebook, or only the SMS messages
  --jobs N               how many units run at once (default: all given)
  --timeout SECONDS      a unit that does not answer for this long fails and
                         the others go on (default 10; fractions allowed)
  --report FILE          write the report to FILE: CSV when it ends in .csv,
                         JSON when it ends in .json; one row per unit
  --help                 show this text and exit
  --version              show the program's version and exit

Progress: on a terminal one line per unit, redrawn in place (unit, step k
of n, elapsed time); otherwise one plain line per step. Ctrl+C (or SIGTERM,
or SIGHUP when the ssh session ends) stops every unit at its next point
where no command is waiting for an answer (at the latest after the
timeout); the report names the units that were interrupted.

Exit status:
  0  every unit verified
  1  some unit failed or was interrupted (or the report could not be written)
  2  could not start: a bad command line, a data file that cannot be read or
     is empty, a report file that cannot be written, a port that is not
     there, or no port at all

See vardolin-provision(1).
)";

// A lone "-" and an empty argument count as port names. The empty one is refused by the last check
// of ParseProvisionArgs.
bool IsOption(std::string_view arg) { return arg.size() > 1 && arg[0] == '-'; }

// Accepts the text only when from_chars uses all of it; both bounds are allowed values. With 1 to
// 256, "12" gives 12, while "12x" stops before the end, "+5" does not parse and "0" is too low.
int ParseInt(std::string_view option, std::string_view text, int low, int high) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too large for int is reported only through ec and leaves value at 0, which a range
  // that includes 0 would let through.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < low ||
      value > high) {
    throw UsageError(std::string(option) + ": '" + std::string(text) +
                     "' is not a whole number from " + std::to_string(low) + " to " +
                     std::to_string(high));
  }
  return value;
}

// Seconds with at most three decimals, as milliseconds.
int ParseSeconds(std::string_view option, std::string_view text) {
  const std::string bad = std::string(option) + ": '" + std::string(text) +
                          "' is not a number of seconds from 0.1 to 3600";
  const std::size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  std::string_view fraction = dot == std::string_view::npos ? "" : text.substr(dot + 1);
  // "5" and "5." both have an empty fraction, so dot tells them apart: the first passes, the
  // second does not. Four whole digits give at most 9999, which keeps ms under ten million, far
  // from overflowing int before the range check.
  if (whole.empty() || whole.size() > 4 || fraction.size() > 3 ||
      (dot != std::string_view::npos && fraction.empty())) {
    throw UsageError(bad);
  }
  int ms = 0;
  for (char c : whole) {
    if (c < '0' || c > '9') throw UsageError(bad);
    ms = ms * 10 + (c - '0');
  }
  ms *= 1000;
  // The first decimal is worth 100 ms, the second 10 and the third 1: "2.25" gives 2000 + 200 + 50
  // = 2250.
  int scale = 100;
  for (char c : fraction) {
    if (c < '0' || c > '9') throw UsageError(bad);
    ms += (c - '0') * scale;
    scale /= 10;
  }
  // The range is checked on the finished sum, so "0.05" (50 ms) and "3600.001" (3600001 ms) are
  // refused while "0.1" and "3600" pass.
  if (ms < kMinTimeoutMs || ms > kMaxTimeoutMs) throw UsageError(bad);
  return ms;
}

}  // namespace

std::string_view ProvisionHelp() { return kHelp; }

ProvisionOptions ParseProvisionArgs(const std::vector<std::string>& args) {
  ProvisionOptions options;
  // This pass comes first so that --help works beside a bad option or without --data. It does not
  // know which arguments are values, so "--report --help" asks for help too. After "--" the same
  // word is a port name, hence the break.
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      return options;
    }
    if (arg == "--version") {
      options.version = true;
      return options;
    }
  }

  // The values alone cannot show that an option was given: "--timeout 10" equals the default.
  // --jobs needs no flag, because its optional stays empty until it is set.
  bool data_given = false, simulator_folder_given = false, only_given = false,
       timeout_given = false, report_given = false;
  auto once = [](bool& given, std::string_view option) {
    if (given) throw UsageError(std::string(option) + " is given twice");
    given = true;
  };
  // Counted by index because value() moves i past the argument it takes, which must not be read
  // again as a port or option.
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (arg == "--") {
      for (++i; i < args.size(); ++i) options.ports.push_back(args[i]);
      break;
    }
    if (!IsOption(arg)) {
      options.ports.push_back(arg);
      continue;
    }
    // "--option=value" or "--option value".
    std::optional<std::string> inline_value;
    // Only the first "=" splits: "--report=a=b.csv" has the value "a=b.csv". arg is cut back to
    // the bare name so that the comparisons below match it.
    if (const std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      inline_value = arg.substr(eq + 1);
      arg.resize(eq);
    }
    // Takes the next argument whatever it looks like, so "--data --only" makes "--only" the file
    // name. The value can be empty ("--data="), so each branch below has to refuse that itself.
    auto value = [&]() -> std::string {
      if (inline_value) return *inline_value;
      if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
      return args[++i];
    };
    // Without this check "--verify-only=no" would quietly turn the option on.
    auto flag = [&] {
      if (inline_value) throw UsageError(arg + " takes no value");
    };
    if (arg == "--data") {
      once(data_given, arg);
      options.data_file = value();
      if (options.data_file.empty()) throw UsageError("--data: the file name is empty");
    } else if (arg == "--all-simulators") {
      flag();
      options.all_simulators = true;
    } else if (arg == "--simulator-folder") {
      once(simulator_folder_given, arg);
      options.simulator_folder = value();
      if (options.simulator_folder.empty()) throw UsageError("--simulator-folder: the folder is empty");
    } else if (arg == "--verify-only") {
      flag();
      options.verify_only = true;
    } else if (arg == "--only") {
      // The check for a second --only also keeps the run from being empty: "phonebook" followed by
      // "sms" would clear both parts.
      once(only_given, arg);
      const std::string part = value();
      if (part == "phonebook") {
        options.sms = false;
      } else if (part == "sms") {
        options.phonebook = false;
      } else {
        throw UsageError("--only: '" + part + "' is neither phonebook nor sms");
      }
    } else if (arg == "--jobs") {
      if (options.jobs) throw UsageError("--jobs is given twice");
      // More jobs than ports is accepted here; Provisioner lowers the number to the count of its
      // targets.
      options.jobs = ParseInt(arg, value(), 1, static_cast<int>(kMaxPorts));
    } else if (arg == "--timeout") {
      once(timeout_given, arg);
      options.timeout_ms = ParseSeconds(arg, value());
    } else if (arg == "--report") {
      once(report_given, arg);
      options.report = value();
      // The format comes from the file's ending. Checking it now stops a bad name before a unit is
      // touched, not after the whole run when the report is written.
      if (!ReportFormatOf(options.report)) {
        throw UsageError("--report: '" + options.report + "' must end in .csv or .json");
      }
    } else {
      throw UsageError("unknown option '" + arg + "'");
    }
  }
  // These checks wait for the end of the loop because options and ports may come in any order.
  if (!data_given) throw UsageError("--data FILE is needed: the values to write");
  if (options.ports.empty() && !options.all_simulators) {
    throw UsageError("no port given: name the units' ports, or give --all-simulators");
  }
  if (options.ports.size() > kMaxPorts) {
    throw UsageError("at most " + std::to_string(kMaxPorts) + " ports in one run");
  }
  for (const std::string& port : options.ports) {
    if (port.empty()) throw UsageError("an empty port name was given");
  }
  return options;
}

}  // namespace vardolin::provision
