#include "provision/options.h"

#include <charconv>

#include "platform/port_list.h"
#include "provision/report.h"

namespace vardolin::provision {

namespace {

constexpr std::string_view kHelp =
    R"(Usage: vardolin-provision --data FILE [options] PORT[=LABEL]...
       vardolin-provision --data FILE [options] --all-simulators | --all-usb
       vardolin-provision --data FILE --station --report FILE [options] [PORT...]
       vardolin-provision --help | --version

Sets up many Kestrune GSM lift-monitoring units at once, without a display:
the SIM phonebook and the six SMS messages of each unit are written from a
data file of the Vardolin window (.kvt), read back and compared with the
whole SIM, and a report says what each unit received. Each unit gets ESC
(which ends a text left pending at the SMS prompt), the start-up handshake
("ATE"), is asked who it is ("AT+CGMI", "AT+CGMM", "AT+CGSN", "AT+CCID",
"AT+CIMI"), then runs Save PBook and Save SMSs as the window runs them.

A PORT is a device (/dev/ttyUSB0, the /dev/pts/N of a running kestrune-sim),
a link of /dev/serial/by-id (its full path or its name alone), a simulator's
published link, or COMn as the window's port chooser numbers the ports.
PORT=LABEL ties the unit's row to the label on the unit. Nothing but the
ports given is opened.

Options:
  --data FILE            the data file: exactly the 29 lines the window saves
                         (CR LF or LF); a value the window's filters would
                         change is refused by name
  --accept-cleaned       write such values as the filters clean them; the
                         report says which
  --dry-run              show what each unit would receive and which ports
                         and report would be used; open nothing, write nothing
  --all-simulators       every running kestrune-sim of the simulator folder
  --all-usb              every USB serial adapter
  --simulator-folder DIR where simulators publish their ports (default
                         $XDG_RUNTIME_DIR/kestrune-sim, or
                         /tmp/kestrune-sim-<uid>)
  --verify-only          write nothing: read the phonebook and list the
                         messages, and compare them with the data file
  --only phonebook|sms   only the phonebook, or only the SMS messages
  --expect-maker TEXT    set up only a module whose "AT+CGMI" answer is TEXT
                         (any case); any other device fails before anything
                         is written
  --label TEXT           the label of the one unit given
  --jobs N               how many units run at once (default: all given)
  --timeout SECONDS      a unit that does not answer for this long fails and
                         the others go on (default 10; fractions allowed)
  --report FILE          add one row per unit to FILE as each unit ends: CSV
                         when it ends in .csv, JSON Lines when it ends in
                         .jsonl; {date} in FILE stands for the day's date.
                         An existing report of this program is added to;
                         any other file is refused
  --station              a station: wait for units (the ports given, or with
                         --all-simulators or --all-usb any that appears), set
                         up each as it appears, show its verdict, and wait
                         for the next; Ctrl+C ends the shift
  --on-pass PROGRAM [ARG...] ;
  --on-fail PROGRAM [ARG...] ;
                         run PROGRAM (no shell) after each unit that passed
                         or failed, with its row in the environment
                         (VARDOLIN_RESULT, VARDOLIN_LABEL, VARDOLIN_ROW_CSV,
                         ...); the arguments end at a lone ";" (--on-pass=PROG
                         takes no arguments)
  --help                 show this text and exit
  --version              show the program's version and exit

Progress: on a terminal a table redrawn in place, failures kept on screen;
otherwise one plain line per step. The first Ctrl+C (or SIGTERM, or SIGHUP
when the ssh session ends) lets each unit finish the sequence it is in,
starts nothing new and reads what each stopped unit's SIM holds; a second
Ctrl+C stops at once, closing the ports, and names the units cut off.

Exit status:
  0  every unit verified
  1  some unit failed or was interrupted (or a report row could not be written)
  2  could not start, and nothing was touched: a bad command line, a data
     file that is not what the window saves or holds a value the filters
     would change, a report that cannot be written, a port that is not there,
     or no port at all

See vardolin-provision(1).
)";

bool IsOption(std::string_view arg) {
  return arg.size() > 1 && arg[0] == '-';
}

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

std::string_view ProvisionHelp() {
  return kHelp;
}

namespace {

// A label or a maker: printable, one line, bounded.
std::string CheckedText(std::string_view option, std::string text) {
  if (text.empty()) throw UsageError(std::string(option) + ": the text is empty");
  if (text.size() > kMaxLabelBytes) {
    throw UsageError(std::string(option) + ": at most " + std::to_string(kMaxLabelBytes) +
                     " bytes");
  }
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) {
      throw UsageError(std::string(option) + ": '" + CleanDeviceText(text, 80) +
                       "' holds a control character");
    }
  }
  if (CleanDeviceText(text, kMaxLabelBytes) != text) {
    throw UsageError(std::string(option) + ": '" + CleanDeviceText(text, 80) +
                     "' holds characters that cannot be shown");
  }
  return text;
}

bool IsComName(std::string_view name) {
  if (name.size() < 4) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    if ((name[i] & ~0x20) != "COM"[i]) return false;
  }
  return name.find_first_not_of("0123456789", 3) == std::string_view::npos;
}

}  // namespace

ProvisionOptions ParseProvisionArgs(const std::vector<std::string>& args) {
  ProvisionOptions options;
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

  bool data_given = false, simulator_folder_given = false, only_given = false,
       timeout_given = false, report_given = false, label_given = false, maker_given = false;
  std::string label_text;
  auto once = [](bool& given, std::string_view option) {
    if (given) throw UsageError(std::string(option) + " is given twice");
    given = true;
  };
  auto add_port = [&](const std::string& arg) {
    // PORT=LABEL: the label follows the first "=".
    const std::size_t eq = arg.find('=');
    if (eq == std::string::npos) {
      options.ports.push_back(arg);
      options.labels.emplace_back();
      return;
    }
    if (eq == 0) throw UsageError("'" + CleanDeviceText(arg, 80) + "': no port before the '='");
    options.ports.push_back(arg.substr(0, eq));
    options.labels.push_back(
        CheckedText("the label of " + CleanDeviceText(arg.substr(0, eq), 80), arg.substr(eq + 1)));
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (arg == "--") {
      for (++i; i < args.size(); ++i) add_port(args[i]);
      break;
    }
    if (!IsOption(arg)) {
      add_port(arg);
      continue;
    }
    // "--option=value" or "--option value".
    std::optional<std::string> inline_value;
    if (const std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      inline_value = arg.substr(eq + 1);
      arg.resize(eq);
    }
    auto value = [&]() -> std::string {
      if (inline_value) return *inline_value;
      if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
      return args[++i];
    };
    auto flag = [&] {
      if (inline_value) throw UsageError(arg + " takes no value");
    };
    // PROGRAM [ARG...] up to a lone ";", or "=PROGRAM" alone.
    auto program = [&](std::vector<std::string>& into) {
      if (!into.empty()) throw UsageError(arg + " is given twice");
      if (inline_value) {
        if (inline_value->empty()) throw UsageError(arg + ": the program is empty");
        into.push_back(*inline_value);
        return;
      }
      std::size_t end = i + 1;
      while (end < args.size() && args[end] != ";") ++end;
      if (end >= args.size()) {
        throw UsageError(arg +
                         ": end the program's arguments with a lone ';' (quoted from the "
                         "shell: \\; or ';'), or give " +
                         arg + "=PROGRAM");
      }
      if (end == i + 1 || args[i + 1].empty()) throw UsageError(arg + ": the program is empty");
      into.assign(args.begin() + static_cast<std::ptrdiff_t>(i + 1),
                  args.begin() + static_cast<std::ptrdiff_t>(end));
      i = end;
    };
    if (arg == "--data") {
      once(data_given, arg);
      options.data_file = value();
      if (options.data_file.empty()) throw UsageError("--data: the file name is empty");
    } else if (arg == "--all-simulators") {
      flag();
      options.all_simulators = true;
    } else if (arg == "--all-usb") {
      flag();
      options.all_usb = true;
    } else if (arg == "--simulator-folder") {
      once(simulator_folder_given, arg);
      options.simulator_folder = value();
      if (options.simulator_folder.empty())
        throw UsageError("--simulator-folder: the folder is empty");
    } else if (arg == "--verify-only") {
      flag();
      options.verify_only = true;
    } else if (arg == "--accept-cleaned") {
      flag();
      options.accept_cleaned = true;
    } else if (arg == "--dry-run") {
      flag();
      options.dry_run = true;
    } else if (arg == "--station") {
      flag();
      options.station = true;
    } else if (arg == "--only") {
      once(only_given, arg);
      const std::string part = value();
      if (part == "phonebook") {
        options.sms = false;
      } else if (part == "sms") {
        options.phonebook = false;
      } else {
        throw UsageError("--only: '" + part + "' is neither phonebook nor sms");
      }
    } else if (arg == "--expect-maker") {
      once(maker_given, arg);
      options.expect_maker = CheckedText(arg, value());
    } else if (arg == "--label") {
      once(label_given, arg);
      // Kept aside until the ports are known.
      label_text = CheckedText(arg, value());
    } else if (arg == "--jobs") {
      if (options.jobs) throw UsageError("--jobs is given twice");
      options.jobs = ParseInt(arg, value(), 1, static_cast<int>(kMaxPorts));
    } else if (arg == "--timeout") {
      once(timeout_given, arg);
      options.timeout_ms = ParseSeconds(arg, value());
    } else if (arg == "--report") {
      once(report_given, arg);
      options.report = value();
      if (!ReportFormatOf(options.report)) {
        throw UsageError("--report: '" + options.report +
                         "' must end in .csv or .jsonl (a report that grows row by row is CSV "
                         "or JSON Lines)");
      }
    } else if (arg == "--on-pass") {
      program(options.on_pass);
    } else if (arg == "--on-fail") {
      program(options.on_fail);
    } else {
      throw UsageError("unknown option '" + arg + "'");
    }
  }
  if (!data_given) throw UsageError("--data FILE is needed: the values to write");
  const bool any = options.all_simulators || options.all_usb;
  if (options.ports.empty() && !any) {
    throw UsageError(options.station
                         ? "--station: name the ports to watch, or give --all-simulators or "
                           "--all-usb"
                         : "no port given: name the units' ports, or give --all-simulators");
  }
  if (options.ports.size() > kMaxPorts) {
    throw UsageError("at most " + std::to_string(kMaxPorts) + " ports in one run");
  }
  for (const std::string& port : options.ports) {
    if (port.empty()) throw UsageError("an empty port name was given");
    if (options.station && IsComName(port)) {
      throw UsageError("--station: '" + port +
                       "': name the port by its device, its by-id name or its simulator's name; "
                       "COM numbers go to whatever is plugged in first");
    }
  }
  if (label_given) {
    if (options.ports.size() != 1 || any || options.station) {
      throw UsageError("--label is for one unit: give one port (or PORT=LABEL for each port)");
    }
    if (!options.labels[0].empty()) throw UsageError("--label and PORT=LABEL name the same unit");
    options.labels[0] = label_text;
  }
  if (options.station) {
    for (const std::string& label : options.labels) {
      if (!label.empty()) {
        throw UsageError(
            "--station: a label belongs to one unit, and a station sets up many "
            "on each port");
      }
    }
    if (options.report.empty()) {
      throw UsageError(
          "--station needs --report FILE: the rows of the day (use {date} in the "
          "name for a report a day)");
    }
  }
  for (std::size_t a = 0; a < options.labels.size(); ++a) {
    for (std::size_t b = a + 1; b < options.labels.size(); ++b) {
      if (!options.labels[a].empty() && options.labels[a] == options.labels[b]) {
        throw UsageError("the label '" + options.labels[a] + "' is given to two ports");
      }
    }
  }
  return options;
}

}  // namespace vardolin::provision
