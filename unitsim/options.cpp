/*
 * Turns the command line into a ProgramOptions, or throws UsageError at the first argument it
 * cannot accept. ParseCommandLine walks the arguments once, from left to right, and hands each
 * value to a small parser that checks its form and range before the value is stored.
 * ParseFaultRule does the same for the fault options, whose rules collect in one list in the order
 * given. No file is opened here: paths are only tested for being empty, and the caller checks them
 * later. The help text is kept here too, next to the limits it describes.
 */
#include "unitsim/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace vardolin::unitsim {

namespace {

// The defaults and ranges in this text are typed by hand, not taken from the constants, so a
// changed limit in ParseCommandLine has to be changed here as well. The raw string ends at the
// first closing parenthesis followed directly by a double quote, so the text must not contain that
// pair.
constexpr std::string_view kHelp = R"(Usage: kestrune-sim [options]

Simulates the GSM module of a Kestrune lift-monitoring unit on a
pseudo-terminal, so that Vardolin (or any AT client, gammu for instance) can
be used without a unit on the desk.

At start it opens a pseudo-terminal, prints the device path (e.g.
/dev/pts/7) as the first line on standard output and publishes it as the
symbolic link "sim-<pid>" in the simulator port folder, where Vardolin's port
chooser finds it:
  $XDG_RUNTIME_DIR/kestrune-sim, or /tmp/kestrune-sim-<uid> without
  XDG_RUNTIME_DIR.
The folder must be a real folder of yours with mode 0700 (it is created so
when missing); any other folder refuses the start. Beside the link it keeps
a lock file "<name>.lock", locked while it runs: a link whose simulator has
ended is never listed. It answers AT commands until SIGINT, SIGTERM or
SIGHUP, then removes the link and the lock file (and saves the SIM file, see
--sim); SIGUSR1 (kill -USR1) resets the module as at power-on. Any number of
simulators may run at once.
The device may be opened and closed by clients as often as they like.

The module starts as a real one does after power-on: echo on (ATE/ATE0 turns
it off, ATE1 or ATZ on again), verbose results framed by CR LF, SMS text
mode, SIM phonebook "SM" (100 locations, numbers up to 20 digits, names up
to 14 characters) and SIM message storage "SM" (30 messages). +CME ERROR
reports need AT+CMEE=1 or 2 (plain ERROR before); +CMS ERROR is always
reported. Unknown commands answer ERROR.

Options:
  --publish-dir DIR    publish the link in DIR instead of the folder above
                       (created with mode 0700 when missing)
  --port-name NAME     publish the link as NAME instead of sim-<pid>, so that
                       a simulator restarted under the same name comes back
                       like a USB adapter plugged in again (a name that a
                       running simulator holds is refused)
  --sim FILE           load the SIM contents from FILE (an empty SIM when
                       FILE does not exist yet); written back after every
                       change and at exit
  --demo               start with the demo SIM (MASTER/TEST entries, CRED,
                       IO, three messages among 1 to 6) when no SIM file
                       exists yet
  --dump-state FILE    write the SIM contents to FILE at start and after
                       every change (a new file renamed over FILE, with the
                       old file's mode, 0600 for a new one; so is --sim)
  --signal N           signal for +CSQ: 0 to 31, or 99 (default 21)
  --operator NAME      network operator name for +COPS (default
                       "Kestrune Net")
  --centre NUMBER      SMS service centre for +CSCA (replaces the SIM's)
  --creg N,STAT        +CREG answer: N the initial report mode (0), STAT the
                       registration (1 home, 5 roaming, 2 searching,
                       0 not registered, 3 denied); "--creg 5" keeps N at 0
                       (default 0,1). Unregistered, +COPS? answers "+COPS: 0"
  --csq-every SECONDS  send an unsolicited "+CSQ: <signal>,99" line every
                       SECONDS (fractions allowed), between answers only:
                       not while a command line or a message text is being
                       typed, not before the answers queued have gone out
  --latency MS         wait MS milliseconds before each answer (the echo
                       comes at once)
  --line-rate          send at the line rate of 19200 baud, 1920 bytes a
                       second
  --split              cut every answer into random batches with short
                       pauses between them
  --seed N             seed for --split, --garbage, --lose-rate and
                       --double-rate, so that a run replays (default: random;
                       the seed used is reported on standard error)
  --garbage            send a few noise bytes after each final result (never
                       a CR, never printable text, so never a fake answer)
  --error-on CMD       answer ERROR to command lines that start with CMD
  --cme-error-on CMD=N answer "+CME ERROR: N" to them
  --cms-error-on CMD=N answer "+CMS ERROR: N" to them
  --silent-on CMD      do not answer them at all (they are echoed)
  --ignore-on CMD      answer OK to them and do nothing
  --lose-on CMD        lose them, as if they never reached the module: no
                       echo, no answer, no effect (while lines may be lost
                       or reset the module, the echo of a line is held until
                       its CR)
  --reset-on CMD       reset the module as at power-on when they arrive (echo
                       on, the settings as after AT&F, the SIM kept), then
                       run them; kill -USR1 resets it in the same way
                       CMD is a command prefix compared without regard to
                       case, e.g. AT+CPBW; CMD@K picks only the K-th such
                       line, e.g. --error-on AT+CPBW@3 refuses the third
                       phonebook write only. Options may be repeated; the
                       first rule that applies to a line decides, after the
                       --lose-on rules: a lost line counts for no other rule.
  --lose-rate P        lose each command line with probability P (0 to 1)
  --double-rate P      send each final result (OK, ERROR, +CME ERROR, +CMS
                       ERROR) twice in a row with probability P (0 to 1)
  --fault-log FILE     append one line per injected fault to FILE as it
                       happens, tab-separated: lost CMDLINE, silent CMDLINE,
                       refused CMDLINE RESULT, doubled CMDLINE RESULT, reset
                       CMDLINE (empty after kill -USR1). FILE must be a
                       regular file, not a symbolic link (created with mode
                       0600)
  --phonebook-without-plus
                       +CPBR and +CPBF give an international number without
                       its "+" (type 145 still says it is international)
  --unsolicited-in-listing TEXT
                       send the unsolicited line TEXT after each message of
                       an AT+CMGL listing (before the next header, or before
                       the final OK)
  --ring-in-listing    the same as --unsolicited-in-listing RING
  --maker TEXT         manufacturer for +CGMI, +GMI and ATI (default
                       "Kestrune")
  --imsi DIGITS        IMSI for +CIMI (default 001010000000001)
  --iccid DIGITS       ICCID for +CCID and ^SCID (default
                       89001010000000000018)
  --phonebook-size N   the SIM phonebook has N locations (100 to 250, default
                       100); a SIM file may then hold locations up to N
  --start-at-prompt    start at the text prompt of an AT+CMGW, as a unit left
                       there when its cable was pulled: everything but ESC
                       (cancels, answers OK) and byte 26 (stores the text) is
                       taken as message text
  -h, --help           show this text
  --version            show the version

SIM file format (plain text, also written by --dump-state):
  # kestrune-sim SIM contents
  [sim]
  centre = "+420600000100"
  [phonebook]
  3 = "112","MASTER2"
  [messages]
  1 = "+420601111111"," Credit check"
  7 = "+420602222222","Hello","REC READ","24/05/01,10:15:00+08"

  Blank lines and lines starting with # or ; are ignored. [phonebook]
  lines are LOCATION = "number","name" (location 1 to 100, or
  to --phonebook-size). [messages]
  lines are INDEX = "address","text"[,"status"[,"time stamp"]] (index 1 to
  30; status "STO UNSENT" (default), "STO SENT", "REC UNREAD" or "REC
  READ"). Inside the quotes \" \\ \r \n \t and \xHH stand for the byte they
  name. The file is rewritten in this form; comments are not kept.

--sim, --dump-state and --fault-log must name a regular file (or one that
does not exist yet); a symbolic link is taken for --sim and --dump-state only
when it leads to a regular file of yours, which is then written in its place.

Exit status: 0 after SIGINT/SIGTERM, 2 for a bad command line or SIM file,
1 when the pseudo-terminal cannot be set up or published, when --sim,
--dump-state or --fault-log names something that is not a regular file, or
when a save of the SIM file, the state dump or a fault-log line failed while
it ran (each failure is reported when it happens).
)";

// Takes a decimal number that fills the whole text, with both bounds included. from_chars skips no
// blanks and accepts no leading "+", so " 5" and "+5" are refused; a minus sign is read, and the
// range then decides.
int ParseInt(std::string_view option, std::string_view text, int low, int high) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Each test catches something different: "99999999999" sets ec because it does not fit an int,
  // "12x" leaves `end` at the x, and 101 fails a range of 0 to 99. When nothing could be read,
  // value is still 0, which would pass a range that starts at 0, so ec has to be looked at.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < low ||
      value > high) {
    throw UsageError(std::string(option) + ": '" + std::string(text) + "' is not a number from " +
                     std::to_string(low) + " to " + std::to_string(high));
  }
  return value;
}

// Needs a std::string rather than a view, because strtod reads up to the terminating zero.
// Exponents are accepted, so "1e-3" is a valid rate.
double ParseRate(std::string_view option, const std::string& text) {
  char* end = nullptr;
  const double rate = std::strtod(text.c_str(), &end);
  // An empty text leaves `end` on the terminating zero and would otherwise count as 0. isfinite is
  // needed for "nan": comparisons with it are false, so the two range tests alone would let it
  // through.
  if (text.empty() || *end != '\0' || !std::isfinite(rate) || rate < 0 || rate > 1) {
    throw UsageError(std::string(option) + ": '" + text + "' is not a probability from 0 to 1");
  }
  return rate;
}

// A text that the module sends as it is: printable ASCII, so that it can
// never end a line or fake another one.
std::string ParseAnswerText(std::string_view option, const std::string& text,
                            std::size_t max_length) {
  // Bytes from 128 up fail whether char is signed or not: they are either negative, and so below
  // 32, or above 126.
  const bool printable = std::all_of(text.begin(), text.end(), [](char ch) {
    return ch >= 32 && ch <= 126;
  });
  // all_of is true for an empty text, so emptiness needs its own test.
  if (text.empty() || text.size() > max_length || !printable) {
    throw UsageError(std::string(option) + ": 1 to " + std::to_string(max_length) +
                     " printable ASCII characters are needed");
  }
  return text;
}

// The result stays text: leading zeros count, as in the default IMSI 001010000000001, and 22
// digits would not fit an integer type. The limits apply to the length, not to a value.
std::string ParseDigits(std::string_view option, const std::string& text, std::size_t min_length,
                        std::size_t max_length) {
  const bool digits =
      std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
  if (!digits || text.size() < min_length || text.size() > max_length) {
    throw UsageError(std::string(option) + ": '" + text + "' is not " +
                     std::to_string(min_length) + " to " + std::to_string(max_length) +
                     " digits");
  }
  return text;
}

}  // namespace

// The view points to a constant that lives as long as the program, so callers may keep it.
std::string_view HelpText() {
  return kHelp;
}

// Takes the text apart from the right: first "=N", for the two actions that carry a code, then
// "@K", and what is left is the prefix. "AT+CMGW@2=322" with kCmsError gives code 322, occurrence
// 2 and prefix "AT+CMGW". The count must stand before the code: in "AT+CMGW=322@2" the code would
// be "322@2", which ParseInt refuses.
FaultRule ParseFaultRule(FaultRule::Action action, std::string_view text) {
  FaultRule rule;
  rule.action = action;
  std::string_view command = text;
  const bool with_code =
      action == FaultRule::Action::kCmeError || action == FaultRule::Action::kCmsError;
  // Used only in error messages. The last branch serves kError and also any action not listed
  // above it, so a new action needs its own branch to be reported under its own option name.
  const std::string option = action == FaultRule::Action::kCmeError   ? "--cme-error-on"
                             : action == FaultRule::Action::kCmsError ? "--cms-error-on"
                             : action == FaultRule::Action::kSilent   ? "--silent-on"
                             : action == FaultRule::Action::kIgnore   ? "--ignore-on"
                             : action == FaultRule::Action::kLose     ? "--lose-on"
                             : action == FaultRule::Action::kReset    ? "--reset-on"
                                                                      : "--error-on";
  if (with_code) {
    // The last "=" separates the code, so the prefix may hold one itself: "AT+CPBR=5=100" means
    // code 100 for lines that start with "AT+CPBR=5". Actions without a code skip this step and
    // keep every "=" in the prefix.
    const std::size_t equals = text.rfind('=');
    if (equals == std::string_view::npos) {
      throw UsageError(option + ": expected CMD=N, e.g. AT+CMGW=322");
    }
    rule.code = ParseInt(option, text.substr(equals + 1), 0, 999);
    command = text.substr(0, equals);
  }
  // Whatever follows the last "@" has to be a count from 1 up, so a prefix with an "@" of its own
  // is refused unless a count comes after it. Without an "@", occurrence keeps the default of
  // FaultRule.
  if (const std::size_t at = command.rfind('@'); at != std::string_view::npos) {
    rule.occurrence = ParseInt(option, command.substr(at + 1), 1, 1'000'000);
    command = command.substr(0, at);
  }
  // Tested only after both cuts, so that it also catches "@3" and, for the actions with a code,
  // "=5", where nothing is left to compare a line with.
  if (command.empty()) throw UsageError(option + ": the command prefix is empty");
  // A copy is needed: `text` may view a temporary string, as it does in the calls from
  // ParseCommandLine, and the rule outlives it.
  rule.prefix = std::string(command);
  return rule;
}

// `args` must not include the program name. When an option that holds a single value is repeated,
// the last one wins, while fault rules add up. Options are not checked against each other here;
// how --demo and --sim combine, for instance, is settled by the caller.
ProgramOptions ParseCommandLine(const std::vector<std::string>& args) {
  ProgramOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string option = args[i];
    std::optional<std::string> inline_value;
    // Splits "--name=value" at the first "=", so "--silent-on=AT+CPBR=5" gives the value
    // "AT+CPBR=5". Only arguments starting with "--" are split; "-h=1" stays whole and ends up as
    // an unknown option. The value has to be taken before `option` is shortened.
    if (const std::size_t equals = option.find('=');
        option.rfind("--", 0) == 0 && equals != std::string::npos) {
      inline_value = option.substr(equals + 1);
      option = option.substr(0, equals);
    }
    // Without an inline value this takes the next argument and moves i past it, so a branch may
    // call it only once. The next argument is taken whatever it looks like: "--sim --demo" names a
    // file "--demo". "--sim=" gives an empty value instead of a missing one, hence the tests for
    // empty names below.
    auto value = [&]() -> std::string {
      if (inline_value) return *inline_value;
      if (i + 1 >= args.size()) throw UsageError(option + " needs a value");
      return args[++i];
    };
    // Called by each option without a value. It tests whether an inline value is present, not
    // whether it has content, so "--demo=" is refused just like "--demo=1".
    auto flag = [&] {
      if (inline_value) throw UsageError(option + " takes no value");
    };
    if (option == "-h" || option == "--help") {
      flag();
      // Parsing goes on after this, so a bad argument later in the line still throws, and the
      // caller reports that instead of showing the help.
      options.help = true;
    } else if (option == "--version") {
      flag();
      options.version = true;
    } else if (option == "--publish-dir") {
      options.publish_dir = value();
      if (options.publish_dir->empty()) throw UsageError("--publish-dir: empty folder name");
    } else if (option == "--port-name") {
      options.port_name = value();
      const std::string& name = *options.port_name;
      // The name becomes a single entry in the publishing folder, so it may not lead elsewhere.
      // The ending .lock is reserved for the lock file beside each link: a link named "a.lock"
      // would clash with the lock of a simulator named "a".
      if (name.empty() || name.find('/') != std::string::npos || name == "." || name == ".." ||
          name.ends_with(".lock")) {
        throw UsageError("--port-name: a plain file name is needed, not ending in .lock");
      }
    } else if (option == "--sim") {
      options.sim_file = value();
      if (options.sim_file->empty()) throw UsageError("--sim: empty file name");
    } else if (option == "--demo") {
      flag();
      options.demo = true;
    } else if (option == "--dump-state") {
      options.dump_state = value();
      if (options.dump_state->empty()) throw UsageError("--dump-state: empty file name");
    } else if (option == "--signal") {
      const int signal = ParseInt(option, value(), 0, 99);
      // ParseInt has let 32 to 98 through as well; this closes the gap and leaves 99 as the one
      // value above 31.
      if (signal > 31 && signal != 99) throw UsageError("--signal: 0 to 31, or 99");
      options.module.signal = signal;
    } else if (option == "--operator") {
      options.module.operator_name = value();
      if (options.module.operator_name.find('"') != std::string::npos) {
        throw UsageError("--operator: the name cannot hold a double quote");
      }
    } else if (option == "--centre") {
      const std::string centre = value();
      // The same check as for phonebook numbers, but with the limit for addresses. A number that
      // is too long and one with a bad character get the same message.
      if (CheckNumber(centre, kMaxAddressDigits) != NumberProblem::kNone) {
        throw UsageError("--centre: '" + centre + "' is not a phone number");
      }
      options.module.centre = centre;
    } else if (option == "--creg") {
      const std::string text = value();
      // "5" sets the status alone and leaves the mode as it was; "2,1" sets mode 2 and status 1.
      // Only the first comma splits, so in "1,2,3" the rest "2,3" reaches ParseInt and is refused.
      const std::size_t comma = text.find(',');
      if (comma == std::string::npos) {
        options.module.registration_status = ParseInt(option, text, 0, 5);
      } else {
        options.module.registration_mode = ParseInt(option, text.substr(0, comma), 0, 2);
        options.module.registration_status = ParseInt(option, text.substr(comma + 1), 0, 5);
      }
    } else if (option == "--csq-every") {
      const std::string text = value();
      char* end = nullptr;
      const double seconds = std::strtod(text.c_str(), &end);
      // As in ParseRate, isfinite is what stops "nan". The longest period accepted is 86400
      // seconds, one day.
      if (text.empty() || *end != '\0' || !std::isfinite(seconds) || seconds <= 0 ||
          seconds > 86400) {
        throw UsageError("--csq-every: '" + text + "' is not a number of seconds above 0");
      }
      // Rounded to whole milliseconds, so 2.5 becomes 2500. A tiny value such as 0.0004 would
      // round to 0; the lower bound of 1 keeps an accepted period from becoming zero.
      options.module.csq_every =
          std::chrono::milliseconds(std::max<long long>(1, std::llround(seconds * 1000)));
    } else if (option == "--latency") {
      // In milliseconds, so the limit is ten minutes.
      options.pacing.latency = std::chrono::milliseconds(ParseInt(option, value(), 0, 600'000));
    } else if (option == "--line-rate") {
      flag();
      options.pacing.line_rate = true;
    } else if (option == "--split") {
      flag();
      options.pacing.split = true;
    } else if (option == "--garbage") {
      flag();
      options.module.garbage = true;
    } else if (option == "--seed") {
      const std::string text = value();
      unsigned long long seed = 0;
      // Read into a type wider than the seed, so that 4294967296 is seen as too large instead of
      // wrapping to 0 in the cast below. ParseInt would not do, as the upper half of the range
      // does not fit an int. A minus sign is refused because the type is unsigned.
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
      if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
          seed > 0xFFFFFFFFULL) {
        throw UsageError("--seed: '" + text + "' is not a number from 0 to 4294967295");
      }
      // Module and pacer get the same seed, so one number replays both. seed_given is kept apart
      // because 0 is a valid seed; without the flag the caller would draw a random seed over it.
      options.module.seed = options.pacing.seed = static_cast<std::uint32_t>(seed);
      options.seed_given = true;
    } else if (option == "--error-on") {
      // All the fault options append to this one list, so the order on the command line is kept
      // across different options, not just within one. That matters because the first rule that
      // applies to a line decides.
      options.module.faults.push_back(ParseFaultRule(FaultRule::Action::kError, value()));
    } else if (option == "--cme-error-on") {
      options.module.faults.push_back(ParseFaultRule(FaultRule::Action::kCmeError, value()));
    } else if (option == "--cms-error-on") {
      options.module.faults.push_back(ParseFaultRule(FaultRule::Action::kCmsError, value()));
    } else if (option == "--silent-on") {
      options.module.faults.push_back(ParseFaultRule(FaultRule::Action::kSilent, value()));
    } else if (option == "--ignore-on") {
      options.module.faults.push_back(ParseFaultRule(FaultRule::Action::kIgnore, value()));
    } else if (option == "--lose-on") {
      options.module.faults.push_back(ParseFaultRule(FaultRule::Action::kLose, value()));
    } else if (option == "--reset-on") {
      options.module.faults.push_back(ParseFaultRule(FaultRule::Action::kReset, value()));
    } else if (option == "--lose-rate") {
      options.module.lose_rate = ParseRate(option, value());
    } else if (option == "--double-rate") {
      options.module.double_rate = ParseRate(option, value());
    } else if (option == "--fault-log") {
      options.fault_log = value();
      if (options.fault_log->empty()) throw UsageError("--fault-log: empty file name");
    } else if (option == "--phonebook-without-plus") {
      flag();
      options.module.phonebook_without_plus = true;
    } else if (option == "--unsolicited-in-listing") {
      // Shares its field with --ring-in-listing, so the later of the two on the command line wins.
      options.module.listing_unsolicited = ParseAnswerText(option, value(), 80);
    } else if (option == "--ring-in-listing") {
      flag();
      options.module.listing_unsolicited = "RING";
    } else if (option == "--maker") {
      options.module.manufacturer = ParseAnswerText(option, value(), 64);
    } else if (option == "--imsi") {
      options.module.imsi = ParseDigits(option, value(), 6, 15);
    } else if (option == "--iccid") {
      options.module.iccid = ParseDigits(option, value(), 18, 22);
    } else if (option == "--phonebook-size") {
      // The lower bound is the normal size, so the option can only enlarge the phonebook. The
      // phonebook commands take their index limit from this value, and the caller refuses a SIM
      // with an entry beyond it.
      options.module.phonebook_size = ParseInt(option, value(), kPhonebookSize, kMaxPhonebookSize);
    } else if (option == "--start-at-prompt") {
      flag();
      options.module.start_at_prompt = true;
    } else {
      // Quotes args[i] because `option` may have lost its "=value" part. No branch has called
      // value() on this path, so i still points at the argument in question. Plain words without
      // dashes end here too.
      throw UsageError("unknown option '" + args[i] + "' (see --help)");
    }
  }
  return options;
}

}  // namespace vardolin::unitsim
