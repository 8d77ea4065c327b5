/*
 * Decides the fate of one finished command line and runs what is left of it. RunLine cuts the line
 * down to its "AT" prefix, lets Lost and then MatchFault choose an injected fault, and hands a
 * line that still has to be run to RunCommands, which finds each extended command in kHandlers and
 * sends one final result for the whole line. The fault rules share the counters in fault_seen_ and
 * the generator fault_random_, so each line must pass through the two checks once and in that
 * order. Unsolicited works beside this path, on the caller's clock, and yields to typing.
 */
#include "unitsim/at_module.h"

#include <algorithm>

#include "unitsim/text.h"

namespace vardolin::unitsim {

// Every extended command the module knows, by name.
const Module::HandlerRow Module::kHandlers[] = {
    // Identification and general settings.
    {"+CGMI", &Module::Identity},
    {"+GMI", &Module::Identity},
    {"+CGMM", &Module::Fixed},
    {"+GMM", &Module::Fixed},
    {"+CGMR", &Module::Fixed},
    {"+GMR", &Module::Fixed},
    {"+CGSN", &Module::Fixed},
    {"+GSN", &Module::Fixed},
    {"+CIMI", &Module::Identity},
    {"+CCID", &Module::Identity},
    {"^SCID", &Module::Identity},
    {"+GCAP", &Module::Fixed},
    {"+CMEE", &Module::Setting},
    {"+CSCS", &Module::CharacterSet},
    {"+CFUN", &Module::Functionality},
    {"+CPIN", &Module::Pin},
    {"+CPAS", &Module::Fixed},
    {"+CNUM", &Module::Fixed},
    {"+CLIP", &Module::Setting},
    {"+CRC", &Module::Setting},
    {"+CBC", &Module::Fixed},
    // Phonebook.
    {"+CPBS", &Module::PhonebookStorage},
    {"+CPBR", &Module::PhonebookRead},
    {"+CPBF", &Module::PhonebookFind},
    {"+CPBW", &Module::PhonebookWrite},
    {"^SPBD", &Module::PhonebookPurge},
    // Messages.
    {"+CMGF", &Module::MessageFormat},
    {"+CSDH", &Module::Setting},
    {"+CPMS", &Module::MessageStorage},
    {"+CMGL", &Module::MessageList},
    {"+CMGR", &Module::MessageRead},
    {"+CMGW", &Module::MessageWrite},
    {"+CMGS", &Module::MessageSend},
    {"+CMSS", &Module::MessageSendStored},
    {"+CMGD", &Module::MessageDelete},
    {"+CNMI", &Module::ListSetting},
    {"+CSMS", &Module::MessageService},
    {"+CSMP", &Module::ListSetting},
    {"+CSCA", &Module::ServiceCentre},
    // Network.
    {"+CREG", &Module::Setting},
    {"+CGREG", &Module::Setting},
    {"+CGATT", &Module::GprsAttach},
    {"+CSQ", &Module::SignalQuality},
    {"+COPS", &Module::Operator},
    {"+CAMM", &Module::CallMeter},
    {"+CACM", &Module::CallMeter},
};

// The initialisers read options_, not the parameter, which has been moved from by then. This
// relies on options_ being declared before the generators and fault_seen_ in the class.
Module::Module(ModuleOptions options, SimCard sim)
    : options_(std::move(options)),
      sim_(std::move(sim)),
      random_(options_.seed),
      // Its own generator, so that drawing the faults leaves the noise as
      // it was for the same seed.
      fault_random_(options_.seed ^ 0x9E3779B9u),
      fault_seen_(options_.faults.size(), 0) {
  if (options_.centre) sim_.centre = *options_.centre;
  registration_status_ = options_.registration_status;
  // The echo can go out at once only if no rule can lose or reset a line. A lost line must show no
  // echo, and a reset may switch the echo back on before the line is echoed.
  hold_echo_ = options_.lose_rate > 0 ||
               std::any_of(options_.faults.begin(), options_.faults.end(), [](const FaultRule& r) {
                 return r.action == FaultRule::Action::kLose ||
                        r.action == FaultRule::Action::kReset;
               });
  ResetSettings();
  if (options_.start_at_prompt) {
    state_ = State::kText;
    text_purpose_ = TextPurpose::kStore;
  }
}

// Leaves the SIM, registration_status_ and whatever is being typed alone; PowerOn clears the
// typing state itself.
void Module::ResetSettings() {
  echo_ = true;
  verbose_ = true;
  quiet_ = false;
  cmee_ = 0;
  show_text_params_ = 0;
  charset_ = "IRA";
  registration_mode_ = options_.registration_mode;
  operator_format_ = 0;
  new_message_indication_ = {0, 0, 0, 0, 0};
  text_params_ = {17, 167, 0, 0};
  gprs_registration_mode_ = 0;
  clip_ = 0;
  crc_ = 0;
}

void Module::Reset() {
  PowerOn();
  Report(FaultEvent::Kind::kReset, {});
}

// fault_seen_ is kept on purpose: were it cleared, a reset rule for the first matching line would
// fire again on the next one. The generators and the +CSQ period run on as well.
void Module::PowerOn() {
  ResetSettings();
  state_ = State::kCommand;
  line_.clear();
  line_overflow_ = false;
  line_echo_.clear();
  echo_released_ = false;
  after_cr_ = false;
  last_line_.clear();
  text_.clear();
  text_overflow_ = false;
  text_address_.clear();
  text_status_ = MessageStatus::kStoredUnsent;
  current_line_.clear();
}

void Module::RunLine(const std::string& line, const std::optional<std::string>& held_echo) {
  // Reads echo_ when called, not when defined, so a reset in between makes the held echo appear
  // even after the echo had been switched off.
  const auto echo_held = [&] {
    if (held_echo && echo_) Emit(ChunkKind::kEcho, *held_echo);
  };
  // Anything in front of the "AT" prefix is noise; a line without the
  // prefix is no command and gets no answer.
  const std::size_t start = FindAtPrefix(line);
  if (start == std::string::npos) {
    echo_held();
    return;
  }
  const std::string command_line = line.substr(start);
  // A lost line never reached the module: it counts for no other rule and
  // "A/" does not repeat it. (A line whose held echo grew too long has been
  // echoed already; it is still lost.)
  if (Lost(command_line)) {
    Report(FaultEvent::Kind::kLost, command_line);
    return;
  }
  // Called once per line, since every call advances the counters of the matching rules.
  const auto fault = MatchFault(command_line);
  if (fault && fault->action == FaultRule::Action::kReset) {
    // The module came back just before the line: it echoes the line, as
    // echo is on again.
    PowerOn();
    Report(FaultEvent::Kind::kReset, command_line);
  }
  echo_held();
  // Must follow PowerOn, which clears both strings. Being set before the fault is acted on, a line
  // answered by silence or an error can still be repeated by "A/".
  last_line_ = command_line;
  current_line_ = command_line;

  if (fault) {
    switch (fault->action) {
      case FaultRule::Action::kSilent:
        Report(FaultEvent::Kind::kSilent, command_line);
        return;
      case FaultRule::Action::kIgnore:
        // A module that says it did what it did not: only a check after the
        // command finds it out.
        Report(FaultEvent::Kind::kIgnored, command_line, result::kOk.text);
        Finish(result::kOk);
        return;
      case FaultRule::Action::kError:
        Report(FaultEvent::Kind::kRefused, command_line, result::kError.text);
        Finish(result::kError);
        return;
      case FaultRule::Action::kCmeError:
      case FaultRule::Action::kCmsError: {
        // With code 321 and kCmsError this gives "+CMS ERROR: 321". The setting cmee_ plays no
        // part in the choice of the text.
        const std::string text =
            (fault->action == FaultRule::Action::kCmeError ? "+CME ERROR: " : "+CMS ERROR: ") +
            std::to_string(fault->code);
        Report(FaultEvent::Kind::kRefused, command_line, text);
        FinalResult(text, -1);
        Garbage();
        return;
      }
      case FaultRule::Action::kLose:  // taken by Lost()
      case FaultRule::Action::kReset:
        break;
    }
  }
  // Drops the two characters of "AT". A bare "AT" leaves an empty body, which RunCommands answers
  // with OK.
  RunCommands(WithoutBlanks(std::string_view(command_line).substr(2)));
}

// Goes through all loss rules even after one has hit, so that their counters stay right. The
// random draw comes last and is skipped when a rule has already lost the line or the rate is 0, so
// such lines use up no number of the generator.
bool Module::Lost(std::string_view line) {
  bool lost = false;
  for (std::size_t i = 0; i < options_.faults.size(); ++i) {
    const FaultRule& rule = options_.faults[i];
    if (rule.action != FaultRule::Action::kLose || !StartsWithNoCase(line, rule.prefix)) continue;
    const int seen = ++fault_seen_[i];
    if (rule.occurrence == 0 || rule.occurrence == seen) lost = true;
  }
  return lost || (options_.lose_rate > 0 && Chance(options_.lose_rate));
}

std::optional<FaultRule> Module::MatchFault(std::string_view line) {
  std::optional<FaultRule> chosen;
  for (std::size_t i = 0; i < options_.faults.size(); ++i) {
    const FaultRule& rule = options_.faults[i];
    if (rule.action == FaultRule::Action::kLose || !StartsWithNoCase(line, rule.prefix)) continue;
    // Counts even when a rule is already chosen. With two rules on one prefix, for occurrences 1
    // and 2, the first line brings both counters to 1 and takes the first rule; the second line
    // brings both to 2 and takes the second. Stopping at the first hit would leave the second rule
    // one line behind.
    const int seen = ++fault_seen_[i];
    if (!chosen && (rule.occurrence == 0 || rule.occurrence == seen)) chosen = rule;
  }
  return chosen;
}

// Each call uses up one draw. For p = 0.25 the draws below 1073741824 hold; p = 0 never holds, as
// the comparison is strict.
bool Module::Chance(double p) {
  // 32 bits of the generator against p * 2^32: the same on every platform,
  // and p = 1 always holds.
  return static_cast<double>(fault_random_()) < p * 4294967296.0;
}

void Module::Report(FaultEvent::Kind kind, std::string_view line, std::string_view result) {
  if (fault_listener_) fault_listener_(FaultEvent{kind, std::string(line), std::string(result)});
}

std::string FaultLogLine(const FaultEvent& event) {
  // Indexed by the value of FaultEvent::Kind, so the names must stay in the order of that enum.
  static constexpr std::string_view kKinds[] = {"lost",   "doubled", "refused",
                                                "silent", "reset",   "ignored"};
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out(kKinds[static_cast<int>(event.kind)]);
  out += '\t';
  for (const char ch : event.line) {
    // Where char is signed, bytes above 127 would be negative and pass for control bytes; as
    // unsigned they go out unchanged.
    const auto byte = static_cast<unsigned char>(ch);
    if (ch == '\\') {
      out += "\\\\";
    } else if (byte < 32 || byte == 127) {
      out += "\\x";
      // Byte 27 gives 1 and 11, written as \x1B.
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += ch;
    }
  }
  // An ignored line carries its "OK" in the event too, but the log leaves it out.
  if (event.kind == FaultEvent::Kind::kDoubled || event.kind == FaultEvent::Kind::kRefused) {
    out += '\t';
    out += event.result;
  }
  out += '\n';
  return out;
}

// Commands before a failing one keep their effect; only the rest of the line is dropped. Each
// successful command must move pos forward, or the loop would not end.
void Module::RunCommands(std::string_view body) {
  std::size_t pos = 0;
  while (pos < body.size()) {
    if (body[pos] == ';') {
      ++pos;
      continue;
    }
    Outcome outcome;
    if (!StartsExtendedCommand(body[pos])) {
      outcome = RunBasic(body, pos);
    } else if (const auto command = ParseExtendedCommand(body, pos); !command) {
      outcome = result::kError;
    } else {
      const auto row =
          std::find_if(std::begin(kHandlers), std::end(kHandlers),
                       [&](const HandlerRow& r) { return r.name == command->name; });
      // Names that share a handler are told apart inside it, by the command passed along.
      outcome = row == std::end(kHandlers) ? result::kError : (this->*(row->handler))(*command);
    }
    // An error ends the line, and so does the prompt: what follows a
    // text-entry command is not read.
    if (!outcome.ok()) {
      Finish(outcome);
      return;
    }
  }
  Finish(result::kOk);
}

std::string Module::Unsolicited(Clock::time_point now) {
  if (options_.csq_every.count() <= 0) return {};
  if (!next_csq_) {
    next_csq_ = now + options_.csq_every;
    return {};
  }
  // A line held back here keeps its due time, so it goes out on the first call after the typing
  // ends.
  if (state_ == State::kText || TypingALine() || now < *next_csq_) return {};
  // Counted from now, not from the missed due time, so a late call causes no burst: with a period
  // of 5 s, a line due at 10 s but sent at 12 s is next due at 17 s.
  next_csq_ = now + options_.csq_every;
  const std::string line = "+CSQ: " + std::to_string(options_.signal) + ",99";
  return verbose_ ? "\r\n" + line + "\r\n" : line + "\r\n";
}

// Also nullopt before the first call of Unsolicited, which sets the first due time. The time
// returned may already have passed.
std::optional<Clock::time_point> Module::NextUnsolicited() const {
  if (options_.csq_every.count() <= 0 || state_ == State::kText || TypingALine()) {
    return std::nullopt;
  }
  return next_csq_;
}

}  // namespace vardolin::unitsim
