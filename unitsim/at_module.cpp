#include "unitsim/at_module.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace vardolin::unitsim {

namespace {

constexpr char kCtrlZ = 26;   // ends a message text at the prompt
constexpr char kEscape = 27;  // cancels it
constexpr char kBackspace = 8;
constexpr std::size_t kMaxCommandLine = 512;  // longer lines are refused with ERROR

// +CME ERROR codes (mobile equipment errors).
constexpr int kCmeNotAllowed = 3;
constexpr int kCmeNotSupported = 4;
constexpr int kCmeMemoryFull = 20;
constexpr int kCmeInvalidIndex = 21;
constexpr int kCmeNotFound = 22;
constexpr int kCmeTextTooLong = 24;
constexpr int kCmeDialStringTooLong = 26;
constexpr int kCmeBadDialCharacter = 27;
constexpr int kCmeIncorrectParameters = 50;

// +CMS ERROR codes (message service errors).
constexpr int kCmsNotAllowed = 302;
constexpr int kCmsNotSupported = 303;
constexpr int kCmsBadTextParameter = 305;
constexpr int kCmsInvalidIndex = 321;
constexpr int kCmsMemoryFull = 322;
constexpr int kCmsNoNetwork = 331;

// Location area and cell of the simulated network, for +CREG / +CGREG mode 2.
constexpr std::string_view kCellInfo = ",\"00A1\",\"1B2C\"";

std::string_view CmeText(int code) {
  switch (code) {
    case 3:
      return "operation not allowed";
    case 4:
      return "operation not supported";
    case 10:
      return "SIM not inserted";
    case 20:
      return "memory full";
    case 21:
      return "invalid index";
    case 22:
      return "not found";
    case 24:
      return "text string too long";
    case 25:
      return "invalid characters in text string";
    case 26:
      return "dial string too long";
    case 27:
      return "invalid characters in dial string";
    case 30:
      return "no network service";
    case 50:
      return "Incorrect parameters";
    case 100:
      return "unknown";
    default:
      return {};
  }
}

std::string_view CmsText(int code) {
  switch (code) {
    case 302:
      return "operation not allowed";
    case 303:
      return "operation not supported";
    case 304:
      return "invalid PDU mode parameter";
    case 305:
      return "invalid text mode parameter";
    case 310:
      return "SIM not inserted";
    case 321:
      return "invalid memory index";
    case 322:
      return "memory full";
    case 330:
      return "SMSC address unknown";
    case 331:
      return "no network service";
    case 500:
      return "unknown error";
    default:
      return {};
  }
}

char Upper(char ch) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& ch : out) ch = Upper(ch);
  return out;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (Upper(text[i]) != Upper(prefix[i])) return false;
  }
  return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

std::optional<int> ToInt(std::string_view text) {
  int value = 0;
  if (text.empty()) return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool IsNameCharacter(char ch) {
  return std::isalnum(static_cast<unsigned char>(ch)) || ch == '!' || ch == '%' || ch == '-' ||
         ch == '.' || ch == '/' || ch == ':' || ch == '_';
}

// Blanks outside double quotes mean nothing on a command line.
std::string WithoutBlanks(std::string_view body) {
  std::string out;
  bool quoted = false;
  for (char ch : body) {
    if (ch == '"') quoted = !quoted;
    if (!quoted && (ch == ' ' || ch == '\t')) continue;
    out += ch;
  }
  return out;
}

std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

}  // namespace

const Module::HandlerRow Module::kHandlers[] = {
    {"+CGMI", &Module::Identify},
    {"+GMI", &Module::Identify},
    {"+CGMM", &Module::Identify},
    {"+GMM", &Module::Identify},
    {"+CGMR", &Module::Identify},
    {"+GMR", &Module::Identify},
    {"+CGSN", &Module::Identify},
    {"+GSN", &Module::Identify},
    {"+CIMI", &Module::Identify},
    {"+GCAP", &Module::Capabilities},
    {"+CMEE", &Module::CmeMode},
    {"+CSCS", &Module::CharacterSet},
    {"+CPBS", &Module::PhonebookStorage},
    {"+CPBR", &Module::PhonebookRead},
    {"+CPBF", &Module::PhonebookFind},
    {"+CPBW", &Module::PhonebookWrite},
    {"^SPBD", &Module::PhonebookPurge},
    {"+CMGF", &Module::MessageFormat},
    {"+CSDH", &Module::ShowTextParameters},
    {"+CPMS", &Module::MessageStorage},
    {"+CMGL", &Module::MessageList},
    {"+CMGR", &Module::MessageRead},
    {"+CMGW", &Module::MessageWrite},
    {"+CMGS", &Module::MessageSend},
    {"+CMSS", &Module::MessageSendStored},
    {"+CMGD", &Module::MessageDelete},
    {"+CNMI", &Module::NewMessageIndication},
    {"+CSMS", &Module::MessageService},
    {"+CSMP", &Module::TextModeParameters},
    {"+CSCA", &Module::ServiceCentre},
    {"+CREG", &Module::Registration},
    {"+CGREG", &Module::GprsRegistration},
    {"+CGATT", &Module::GprsAttach},
    {"+CSQ", &Module::SignalQuality},
    {"+COPS", &Module::Operator},
    {"+CAMM", &Module::CallMeter},
    {"+CACM", &Module::CallMeter},
    {"+CBC", &Module::Battery},
    {"+CFUN", &Module::Functionality},
    {"+CPIN", &Module::Pin},
    {"+CPAS", &Module::ActivityStatus},
    {"+CNUM", &Module::OwnNumber},
    {"+CLIP", &Module::CallingLine},
    {"+CRC", &Module::CallingLine},
};

Module::Module(ModuleOptions options, SimCard sim)
    : options_(std::move(options)),
      sim_(std::move(sim)),
      random_(options_.seed),
      fault_seen_(options_.faults.size(), 0) {
  if (options_.centre) sim_.centre = *options_.centre;
  registration_status_ = options_.registration_status;
  ResetSettings();
}

void Module::ResetSettings() {
  echo_ = true;
  verbose_ = true;
  quiet_ = false;
  cmee_ = 0;
  show_text_params_ = 0;
  charset_ = "IRA";
  registration_mode_ = options_.registration_mode;
  operator_format_ = 0;
  std::fill(std::begin(new_message_indication_), std::end(new_message_indication_), 0);
  text_params_[0] = 17;
  text_params_[1] = 167;
  text_params_[2] = 0;
  text_params_[3] = 0;
  gprs_registration_mode_ = 0;
  clip_ = 0;
  crc_ = 0;
}

// ---------------------------------------------------------------------------
// Receiving

std::vector<Module::Chunk> Module::Feed(std::string_view input) {
  out_.clear();
  for (char ch : input) {
    if (state_ == State::kText) {
      TakeTextByte(ch);
    } else {
      TakeCommandByte(ch);
    }
  }
  return std::move(out_);
}

std::string Module::FeedText(std::string_view input) {
  std::string text;
  for (const Chunk& chunk : Feed(input)) text += chunk.bytes;
  return text;
}

void Module::TakeCommandByte(char ch) {
  // A line ends at CR; the LF that a terminal or our own program sends after
  // it is not part of any command.
  if (ch == '\n') {
    after_cr_ = false;
    return;
  }
  after_cr_ = false;
  if (echo_) Emit(ChunkKind::kEcho, std::string_view(&ch, 1));
  if (ch == '\r') {
    std::string line;
    line.swap(line_);
    const bool overflow = line_overflow_;
    line_overflow_ = false;
    after_cr_ = true;
    if (overflow) {
      Finish({Outcome::Kind::kError, 0});
      return;
    }
    RunLine(line);
    return;
  }
  if (ch == kBackspace) {
    if (!line_.empty()) line_.pop_back();
    return;
  }
  if (line_.size() >= kMaxCommandLine) {
    line_overflow_ = true;
    return;
  }
  line_ += ch;
  // "A/" repeats the previous command line at once, without a CR.
  if (line_.size() == 2 && Upper(line_[0]) == 'A' && line_[1] == '/') {
    line_.clear();
    if (!last_line_.empty()) {
      RunLine(std::string(last_line_));
    } else {
      Finish({Outcome::Kind::kError, 0});
    }
  }
}

void Module::TakeTextByte(char ch) {
  if (ch == '\n' && after_cr_) {
    after_cr_ = false;
    return;
  }
  after_cr_ = false;
  if (ch == kEscape) {
    state_ = State::kCommand;
    text_.clear();
    Finish({Outcome::Kind::kOk, 0});
    return;
  }
  if (ch == kBackspace) {
    if (!text_.empty()) text_.pop_back();
    if (echo_) Emit(ChunkKind::kEcho, std::string_view(&ch, 1));
    return;
  }
  if (ch != kCtrlZ) {
    text_ += ch;
    if (echo_) Emit(ChunkKind::kEcho, std::string_view(&ch, 1));
    return;
  }
  state_ = State::kCommand;
  std::string text;
  text.swap(text_);
  if (text.size() > kMaxMessageLength) {
    Finish({Outcome::Kind::kCmsError, kCmsBadTextParameter});
    return;
  }
  if (text_purpose_ == TextPurpose::kSend) {
    InfoLine("+CMGS: " + std::to_string(next_reference_));
    next_reference_ = next_reference_ % 255 + 1;
    Finish({Outcome::Kind::kOk, 0});
    return;
  }
  for (int i = 0; i < kMessageSlots; ++i) {
    if (!sim_.messages[i]) {
      sim_.messages[i] = Message{text_address_, std::move(text), text_status_, ""};
      Changed();
      InfoLine("+CMGW: " + std::to_string(i + 1));
      Finish({Outcome::Kind::kOk, 0});
      return;
    }
  }
  Finish({Outcome::Kind::kCmsError, kCmsMemoryFull});
}

void Module::RunLine(const std::string& line) {
  // Anything in front of the "AT" prefix is noise; a line without the
  // prefix is no command and gets no answer.
  std::size_t start = std::string::npos;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    if (Upper(line[i]) == 'A' && Upper(line[i + 1]) == 'T') {
      start = i;
      break;
    }
  }
  if (start == std::string::npos) return;
  const std::string_view command_line = std::string_view(line).substr(start);
  last_line_ = std::string(command_line);

  if (const auto fault = MatchFault(command_line)) {
    switch (fault->action) {
      case FaultRule::Action::kSilent:
        return;
      case FaultRule::Action::kError:
        Finish({Outcome::Kind::kError, 0});
        return;
      case FaultRule::Action::kCmeError:
        FinalResult("+CME ERROR: " + std::to_string(fault->code), -1);
        Garbage();
        return;
      case FaultRule::Action::kCmsError:
        FinalResult("+CMS ERROR: " + std::to_string(fault->code), -1);
        Garbage();
        return;
    }
  }
  RunCommands(WithoutBlanks(command_line.substr(2)));
}

std::optional<FaultRule> Module::MatchFault(std::string_view line) {
  std::optional<FaultRule> chosen;
  for (std::size_t i = 0; i < options_.faults.size(); ++i) {
    const FaultRule& rule = options_.faults[i];
    if (!StartsWithNoCase(line, rule.prefix)) continue;
    const int seen = ++fault_seen_[i];
    if (!chosen && (rule.occurrence == 0 || rule.occurrence == seen)) chosen = rule;
  }
  return chosen;
}

void Module::RunCommands(std::string_view body) {
  std::size_t pos = 0;
  while (pos < body.size()) {
    const char first = body[pos];
    if (first == ';') {
      ++pos;
      continue;
    }
    if (first != '+' && first != '^' && first != '$' && first != '%' && first != '*') {
      const Outcome outcome = RunBasic(body, pos);
      if (outcome.kind != Outcome::Kind::kOk) {
        Finish(outcome);
        return;
      }
      continue;
    }
    // Extended command: prefix character, name, then "=?", "?", "=args" or nothing.
    Command command;
    const std::size_t name_start = pos++;
    while (pos < body.size() && IsNameCharacter(body[pos])) ++pos;
    command.name = UpperCase(body.substr(name_start, pos - name_start));
    std::string_view args;
    if (body.substr(pos, 2) == "=?") {
      command.mode = Mode::kTest;
      pos += 2;
    } else if (pos < body.size() && body[pos] == '?') {
      command.mode = Mode::kRead;
      ++pos;
    } else if (pos < body.size() && body[pos] == '=') {
      command.mode = Mode::kSet;
      const std::size_t args_start = ++pos;
      bool quoted = false;
      while (pos < body.size() && (quoted || body[pos] != ';')) {
        if (body[pos] == '"') quoted = !quoted;
        ++pos;
      }
      args = body.substr(args_start, pos - args_start);
    }
    // Another command may follow only behind a semicolon.
    if (pos < body.size() && body[pos] != ';') {
      Finish({Outcome::Kind::kError, 0});
      return;
    }
    if (command.mode == Mode::kSet) {
      std::size_t i = 0;
      while (true) {
        Param param;
        if (i < args.size() && args[i] == '"') {
          const std::size_t close = args.find('"', i + 1);
          if (close == std::string_view::npos) {
            Finish({Outcome::Kind::kError, 0});
            return;
          }
          param.value = std::string(args.substr(i + 1, close - i - 1));
          param.quoted = true;
          i = close + 1;
          // Whatever stands between the closing quote and the comma is dropped.
          i = std::min(args.find(',', i), args.size());
        } else {
          const std::size_t comma = std::min(args.find(',', i), args.size());
          param.value = std::string(args.substr(i, comma - i));
          i = comma;
        }
        command.params.push_back(std::move(param));
        if (i >= args.size()) break;
        ++i;  // the comma
      }
    }
    const auto row = std::find_if(std::begin(kHandlers), std::end(kHandlers),
                                  [&](const HandlerRow& r) { return r.name == command.name; });
    if (row == std::end(kHandlers)) {
      Finish({Outcome::Kind::kError, 0});
      return;
    }
    const Outcome outcome = (this->*(row->handler))(command);
    if (outcome.kind != Outcome::Kind::kOk) {
      // The prompt ends the line: what follows a text-entry command is not read.
      Finish(outcome);
      return;
    }
  }
  Finish({Outcome::Kind::kOk, 0});
}

Module::Outcome Module::RunBasic(std::string_view body, std::size_t& pos) {
  const Outcome ok{Outcome::Kind::kOk, 0};
  const Outcome error{Outcome::Kind::kError, 0};
  auto number = [&]() -> std::optional<int> {
    const std::size_t start = pos;
    while (pos < body.size() && std::isdigit(static_cast<unsigned char>(body[pos]))) ++pos;
    if (start == pos) return std::nullopt;
    return ToInt(body.substr(start, pos - start));
  };
  const char letter = Upper(body[pos++]);
  if (letter == '&') {
    if (pos >= body.size()) return error;
    const char second = Upper(body[pos++]);
    const int value = number().value_or(0);
    switch (second) {
      case 'F':
        if (value != 0) return error;
        ResetSettings();
        return ok;
      case 'C':
      case 'D':
      case 'K':
      case 'W':
        return ok;  // line signals and profile storage mean nothing on this line
      default:
        return error;
    }
  }
  switch (letter) {
    case 'E':
    case 'V':
    case 'Q': {
      // A missing value counts as 0, so "ATE" turns the echo off.
      const int value = number().value_or(0);
      if (value > 1) return error;
      if (letter == 'E') echo_ = value == 1;
      if (letter == 'V') verbose_ = value == 1;
      if (letter == 'Q') quiet_ = value == 1;
      return ok;
    }
    case 'Z':
      if (number().value_or(0) != 0) return error;
      ResetSettings();
      return ok;
    case 'I': {
      const int value = number().value_or(0);
      if (value == 0) {
        InfoLine(kManufacturer);
        InfoLine(kModel);
        InfoLine("REVISION " + std::string(kRevision));
        return ok;
      }
      if (value == 3) {
        InfoLine(kRevision);
        return ok;
      }
      return error;
    }
    case 'X':
    case 'L':
    case 'M':
    case 'H':
      number();
      return ok;
    case 'S': {
      const auto reg = number();
      if (!reg || *reg > 99) return error;
      if (pos < body.size() && body[pos] == '?') {
        ++pos;
        static constexpr int kDefaults[] = {0, 0, 43, 13, 10, 8, 2, 50, 2, 6, 14};
        const int value = *reg < 11 ? kDefaults[*reg] : 0;
        char text[8];
        std::snprintf(text, sizeof text, "%03d", value);
        InfoLine(text);
        return ok;
      }
      if (pos < body.size() && body[pos] == '=') {
        ++pos;
        const auto value = number();
        if (!value || *value > 255) return error;
        return ok;  // accepted; the simulated line does not change its timing
      }
      return error;
    }
    default:
      return error;  // dialling and everything else this module does not know
  }
}

// ---------------------------------------------------------------------------
// Output

void Module::Emit(ChunkKind kind, std::string_view bytes) {
  if (bytes.empty()) return;
  if (!out_.empty() && out_.back().kind == kind) {
    out_.back().bytes += bytes;
  } else {
    out_.push_back({kind, std::string(bytes)});
  }
}

void Module::InfoLine(std::string_view text) {
  if (verbose_) {
    Emit(ChunkKind::kAnswer, "\r\n" + std::string(text) + "\r\n");
  } else {
    Emit(ChunkKind::kAnswer, std::string(text) + "\r\n");
  }
}

void Module::RawLine(std::string_view text) {
  Emit(ChunkKind::kAnswer, std::string(text) + "\r\n");
}

void Module::FinalResult(std::string_view verbose, int numeric) {
  if (quiet_) return;
  if (verbose_) {
    Emit(ChunkKind::kAnswer, "\r\n" + std::string(verbose) + "\r\n");
  } else if (numeric >= 0) {
    Emit(ChunkKind::kAnswer, std::to_string(numeric) + "\r");
  } else {
    Emit(ChunkKind::kAnswer, std::string(verbose) + "\r");
  }
}

void Module::Finish(const Outcome& outcome) {
  switch (outcome.kind) {
    case Outcome::Kind::kOk:
      FinalResult("OK", 0);
      break;
    case Outcome::Kind::kError:
      FinalResult("ERROR", 4);
      break;
    case Outcome::Kind::kCmeError:
      if (cmee_ == 0) {
        FinalResult("ERROR", 4);
      } else if (cmee_ == 2 && !CmeText(outcome.code).empty()) {
        FinalResult("+CME ERROR: " + std::string(CmeText(outcome.code)), -1);
      } else {
        FinalResult("+CME ERROR: " + std::to_string(outcome.code), -1);
      }
      break;
    case Outcome::Kind::kCmsError:
      // Message-service errors are reported whatever +CMEE says.
      if (cmee_ == 2 && !CmsText(outcome.code).empty()) {
        FinalResult("+CMS ERROR: " + std::string(CmsText(outcome.code)), -1);
      } else {
        FinalResult("+CMS ERROR: " + std::to_string(outcome.code), -1);
      }
      break;
    case Outcome::Kind::kPrompt:
      Emit(ChunkKind::kAnswer, "\r\n> ");
      return;  // no noise after the prompt: the client is about to type
    case Outcome::Kind::kStopLine:
      return;
  }
  Garbage();
}

void Module::Garbage() {
  if (!options_.garbage) return;
  // Line noise: never a CR, so it can never complete a line of its own, and
  // nothing printable, so it never spells an answer when the next CR comes.
  std::uniform_int_distribution<int> count(1, 8);
  std::uniform_int_distribution<int> pick(0, 31 + 128 - 1);
  std::string noise;
  for (int n = count(random_); n > 0; --n) {
    int value = pick(random_);
    value = value < 31 ? (value < 13 ? value : value + 1) : value - 31 + 128;
    noise += static_cast<char>(value);
  }
  Emit(ChunkKind::kAnswer, noise);
}

std::string Module::Unsolicited(Clock::time_point now) {
  if (options_.csq_every.count() <= 0) return {};
  if (!next_csq_) {
    next_csq_ = now + options_.csq_every;
    return {};
  }
  if (state_ == State::kText || now < *next_csq_) return {};
  next_csq_ = now + options_.csq_every;
  const std::string line = "+CSQ: " + std::to_string(options_.signal) + ",99";
  return verbose_ ? "\r\n" + line + "\r\n" : line + "\r\n";
}

std::optional<Clock::time_point> Module::NextUnsolicited() const {
  if (options_.csq_every.count() <= 0 || state_ == State::kText) return std::nullopt;
  return next_csq_;
}

// ---------------------------------------------------------------------------
// Identification and general commands

Module::Outcome Module::Identify(const Command& c) {
  if (c.mode == Mode::kTest) return {};
  if (c.mode != Mode::kExecute) return {Outcome::Kind::kError, 0};
  const std::string_view name = std::string_view(c.name).substr(c.name.size() - 2);
  if (c.name == "+CIMI") {
    InfoLine(kImsi);
  } else if (name == "MI") {
    InfoLine(kManufacturer);
  } else if (name == "MM") {
    InfoLine(kModel);
  } else if (name == "MR") {
    InfoLine(kRevision);
  } else {
    InfoLine(kImei);
  }
  return {};
}

Module::Outcome Module::Capabilities(const Command& c) {
  if (c.mode == Mode::kTest) return {};
  if (c.mode != Mode::kExecute) return {Outcome::Kind::kError, 0};
  InfoLine("+GCAP: +CGSM");
  return {};
}

Module::Outcome Module::CmeMode(const Command& c) {
  switch (c.mode) {
    case Mode::kTest:
      InfoLine("+CMEE: (0-2)");
      return {};
    case Mode::kRead:
      InfoLine("+CMEE: " + std::to_string(cmee_));
      return {};
    case Mode::kSet: {
      const auto value = c.params[0].empty() ? std::optional<int>(0) : ToInt(c.params[0].value);
      if (!value || *value < 0 || *value > 2) return {Outcome::Kind::kError, 0};
      cmee_ = *value;
      return {};
    }
    default:
      return {Outcome::Kind::kError, 0};
  }
}

Module::Outcome Module::CharacterSet(const Command& c) {
  static constexpr std::string_view kSets[] = {"GSM", "IRA", "8859-1"};
  switch (c.mode) {
    case Mode::kTest:
      InfoLine("+CSCS: (\"GSM\",\"IRA\",\"8859-1\")");
      return {};
    case Mode::kRead:
      InfoLine("+CSCS: " + Quoted(charset_));
      return {};
    case Mode::kSet:
      for (std::string_view set : kSets) {
        if (EqualsNoCase(c.params[0].value, set)) {
          // The texts are kept as bytes; every offered set passes them unchanged.
          charset_ = std::string(set);
          return {};
        }
      }
      return {Outcome::Kind::kCmeError, kCmeNotSupported};
    default:
      return {Outcome::Kind::kError, 0};
  }
}

Module::Outcome Module::Functionality(const Command& c) {
  switch (c.mode) {
    case Mode::kTest:
      InfoLine("+CFUN: (0,1,4),(0,1)");
      return {};
    case Mode::kRead:
      InfoLine("+CFUN: 1");
      return {};
    case Mode::kSet: {
      const auto value = ToInt(c.params[0].value);
      if (!value || (*value != 0 && *value != 1 && *value != 4)) return {Outcome::Kind::kError, 0};
      return {};
    }
    default:
      return {Outcome::Kind::kError, 0};
  }
}

Module::Outcome Module::Pin(const Command& c) {
  switch (c.mode) {
    case Mode::kTest:
      return {};
    case Mode::kRead:
      InfoLine("+CPIN: READY");
      return {};
    case Mode::kSet:
      return {Outcome::Kind::kCmeError, kCmeNotAllowed};  // no PIN is asked for
    default:
      return {Outcome::Kind::kError, 0};
  }
}

Module::Outcome Module::ActivityStatus(const Command& c) {
  switch (c.mode) {
    case Mode::kTest:
      InfoLine("+CPAS: (0-5)");
      return {};
    case Mode::kExecute:
      InfoLine("+CPAS: 0");
      return {};
    default:
      return {Outcome::Kind::kError, 0};
  }
}

Module::Outcome Module::OwnNumber(const Command& c) {
  // The SIM holds no own number.
  if (c.mode == Mode::kExecute || c.mode == Mode::kTest) return {};
  return {Outcome::Kind::kError, 0};
}

// +CLIP (caller number) and +CRC (extended ring): the unit never rings here,
// so the settings are only kept.
Module::Outcome Module::CallingLine(const Command& c) {
  int& setting = c.name == "+CLIP" ? clip_ : crc_;
  switch (c.mode) {
    case Mode::kTest:
      InfoLine(c.name + ": (0,1)");
      return {};
    case Mode::kRead:
      InfoLine(c.name + ": " + std::to_string(setting) + (c.name == "+CLIP" ? ",1" : ""));
      return {};
    case Mode::kSet: {
      const auto value = ToInt(c.params[0].value);
      if (!value || *value < 0 || *value > 1) return {Outcome::Kind::kError, 0};
      setting = *value;
      return {};
    }
    default:
      return {Outcome::Kind::kError, 0};
  }
}

Module::Outcome Module::Battery(const Command& c) {
  switch (c.mode) {
    case Mode::kTest:
      InfoLine("+CBC: (0-3),(0-100)");
      return {};
    case Mode::kExecute:
      InfoLine("+CBC: 0,100");
      return {};
    default:
      return {Outcome::Kind::kError, 0};
  }
}

// ---------------------------------------------------------------------------
// Network

Module::Outcome Module::Registration(const Command& c) {
  switch (c.mode) {
    case Mode::kTest:
      InfoLine("+CREG: (0-2)");
      return {};
    case Mode::kRead: {
      std::string line = "+CREG: " + std::to_string(registration_mode_) + "," +
                         std::to_string(registration_status_);
      if (registration_mode_ == 2 && Registered()) line += kCellInfo;
      InfoLine(line);
      return {};
    }
    case Mode::kSet: {
      const auto value = c.params[0].empty() ? std::optional<int>(0) : ToInt(c.params[0].value);
      if (!value || *value < 0 || *value > 2) return {Outcome::Kind::kError, 0};
      registration_mode_ = *value;
      return {};
    }
    default:
      return {Outcome::Kind::kError, 0};
  }
}

Module::Outcome Module::GprsRegistration(const Command& c) {
  switch (c.mode) {
    case Mode::kTest:
      InfoLine("+CGREG: (0-2)");
      return {};
    case Mode::kRead: {
      std::string line = "+CGREG: " + std::to_string(gprs_registration_mode_) + "," +
                         std::to_string(registration_status_);
      if (gprs_registration_mode_ == 2 && Registered()) line += kCellInfo;
      InfoLine(line);
      return {};
    }
    case Mode::kSet: {
      const auto value = c.params[0].empty() ? std::optional<int>(0) : ToInt(c.params[0].value);
      if (!value || *value < 0 || *value > 2) return {Outcome::Kind::kError, 0};
      gprs_registration_mode_ = *value;
      return {};
    }
    default:
      return {Outcome::Kind::kError, 0};
  }
}

Module::Outcome Module::GprsAttach(const Command& c) {
  switch (c.mode) {
    case Mode::kTest:
      InfoLine("+CGATT: (0,1)");
      return {};
    case Mode::kRead:
      InfoLine(std::string("+CGATT: ") + (Registered() ? "1" : "0"));
      return {};
    case Mode::kSet: {
      const auto value = ToInt(c.params[0].value);
      if (!value || *value < 0 || *value > 1) return {Outcome::Kind::kError, 0};
      return {};  // the simulated network keeps its state
    }
    default:
      return {Outcome::Kind::kError, 0};
  }
}

Module::Outcome Module::SignalQuality(const Command& c) {
  switch (c.mode) {
    case Mode::kTest:
      InfoLine("+CSQ: (0-31,99),(0-7,99)");
      return {};
    case Mode::kExecute:
      InfoLine("+CSQ: " + std::to_string(options_.signal) + ",99");
      return {};
    default:
      return {Outcome::Kind::kError, 0};
  }
}

Module::Outcome Module::Operator(const Command& c) {
  switch (c.mode) {
    case Mode::kTest:
      InfoLine("+COPS: (" + std::string(Registered() ? "2" : "1") + "," +
               Quoted(options_.operator_name) + "," + Quoted(options_.operator_short) + "," +
               Quoted(options_.operator_numeric) + "),,(0-4),(0-2)");
      return {};
    case Mode::kRead: {
      if (!Registered()) {
        InfoLine("+COPS: 0");
        return {};
      }
      const std::string& name = operator_format_ == 0   ? options_.operator_name
                                : operator_format_ == 1 ? options_.operator_short
                                                        : options_.operator_numeric;
      InfoLine("+COPS: 0," + std::to_string(operator_format_) + "," + Quoted(name));
      return {};
    }
    case Mode::kSet: {
      const auto mode = ToInt(c.params[0].value);
      if (!mode || *mode < 0 || *mode > 4) return {Outcome::Kind::kError, 0};
      if (c.params.size() > 1 && !c.params[1].empty()) {
        const auto format = ToInt(c.params[1].value);
        if (!format || *format < 0 || *format > 2) return {Outcome::Kind::kError, 0};
        operator_format_ = *format;
      }
      return {};
    }
    default:
      return {Outcome::Kind::kError, 0};
  }
}

Module::Outcome Module::CallMeter(const Command& c) {
  switch (c.mode) {
    case Mode::kTest:
      return {};
    case Mode::kRead:
      InfoLine(c.name + ": \"000000\"");
      return {};
    case Mode::kSet:
      return {};  // resetting or limiting the meter: accepted, nothing to count
    default:
      return {Outcome::Kind::kError, 0};
  }
}

// ---------------------------------------------------------------------------
// Phonebook "SM"

Module::Outcome Module::PhonebookStorage(const Command& c) {
  switch (c.mode) {
    case Mode::kTest:
      InfoLine("+CPBS: (\"SM\")");
      return {};
    case Mode::kRead:
      InfoLine("+CPBS: \"SM\"," + std::to_string(sim_.UsedPhonebookLocations()) + "," +
               std::to_string(kPhonebookSize));
      return {};
    case Mode::kSet:
      if (EqualsNoCase(c.params[0].value, "SM")) return {};
      return {Outcome::Kind::kCmeError, kCmeNotSupported};
    default:
      return {Outcome::Kind::kError, 0};
  }
}

namespace {

std::string EntryFields(int index, const PhonebookEntry& entry) {
  return std::to_string(index) + "," + Quoted(entry.number) + "," +
         std::to_string(NumberType(entry.number)) + "," + Quoted(entry.name);
}

}  // namespace

Module::Outcome Module::PhonebookRead(const Command& c) {
  if (c.mode == Mode::kTest) {
    InfoLine("+CPBR: (1-" + std::to_string(kPhonebookSize) + ")," +
             std::to_string(kMaxNumberDigits) + "," + std::to_string(kMaxNameLength));
    return {};
  }
  if (c.mode != Mode::kSet) return {Outcome::Kind::kError, 0};
  const auto first = ToInt(c.params[0].value);
  const auto last = c.params.size() > 1 ? ToInt(c.params[1].value) : first;
  if (!first || !last) return {Outcome::Kind::kError, 0};
  if (*first < 1 || *last > kPhonebookSize || *first > *last) {
    return {Outcome::Kind::kCmeError, kCmeInvalidIndex};
  }
  for (int i = *first; i <= *last; ++i) {
    if (const auto& entry = sim_.phonebook[i - 1]) InfoLine("+CPBR: " + EntryFields(i, *entry));
  }
  return {};
}

Module::Outcome Module::PhonebookFind(const Command& c) {
  if (c.mode == Mode::kTest) {
    InfoLine("+CPBF: " + std::to_string(kMaxNumberDigits) + "," + std::to_string(kMaxNameLength));
    return {};
  }
  if (c.mode != Mode::kSet) return {Outcome::Kind::kError, 0};
  bool found = false;
  for (int i = 1; i <= kPhonebookSize; ++i) {
    const auto& entry = sim_.phonebook[i - 1];
    if (entry && StartsWithNoCase(entry->name, c.params[0].value)) {
      InfoLine("+CPBF: " + EntryFields(i, *entry));
      found = true;
    }
  }
  if (!found) return {Outcome::Kind::kCmeError, kCmeNotFound};
  return {};
}

Module::Outcome Module::PhonebookWrite(const Command& c) {
  if (c.mode == Mode::kTest) {
    InfoLine("+CPBW: (1-" + std::to_string(kPhonebookSize) + ")," +
             std::to_string(kMaxNumberDigits) + ",(129,145)," + std::to_string(kMaxNameLength));
    return {};
  }
  if (c.mode != Mode::kSet) return {Outcome::Kind::kError, 0};
  auto param = [&](std::size_t i) -> const Param& {
    static const Param kNone;
    return i < c.params.size() ? c.params[i] : kNone;
  };
  std::optional<int> index;
  if (!param(0).empty()) {
    index = ToInt(param(0).value);
    if (!index) return {Outcome::Kind::kError, 0};
    if (*index < 1 || *index > kPhonebookSize) return {Outcome::Kind::kCmeError, kCmeInvalidIndex};
  }
  const bool only_index = param(1).empty() && param(2).empty() && param(3).empty();
  if (only_index) {
    // "AT+CPBW=n" (and "AT+CPBW=n,,,") deletes location n; a free location is no error.
    if (!index) return {Outcome::Kind::kError, 0};
    if (sim_.phonebook[*index - 1]) {
      sim_.phonebook[*index - 1].reset();
      Changed();
    }
    return {};
  }
  std::string number = param(1).value;
  if (number.empty()) return {Outcome::Kind::kCmeError, kCmeIncorrectParameters};
  switch (CheckNumber(number, kMaxNumberDigits)) {
    case NumberProblem::kNone:
      break;
    case NumberProblem::kTooLong:
      return {Outcome::Kind::kCmeError, kCmeDialStringTooLong};
    case NumberProblem::kBadCharacter:
      return {Outcome::Kind::kCmeError, kCmeBadDialCharacter};
  }
  if (!param(2).empty()) {
    const auto type = ToInt(param(2).value);
    if (!type || *type < 128 || *type > 255) {
      return {Outcome::Kind::kCmeError, kCmeIncorrectParameters};
    }
    // Type 145 marks an international number: the SIM keeps it with its '+'.
    if (*type == 145 && number.front() != '+') number.insert(number.begin(), '+');
  }
  const std::string& name = param(3).value;
  if (name.size() > kMaxNameLength) return {Outcome::Kind::kCmeError, kCmeTextTooLong};
  if (!index) {
    for (int i = 1; i <= kPhonebookSize && !index; ++i) {
      if (!sim_.phonebook[i - 1]) index = i;
    }
    if (!index) return {Outcome::Kind::kCmeError, kCmeMemoryFull};
  }
  sim_.phonebook[*index - 1] = PhonebookEntry{number, name};
  Changed();
  return {};
}

Module::Outcome Module::PhonebookPurge(const Command& c) {
  switch (c.mode) {
    case Mode::kTest:
      InfoLine("^SPBD: (\"SM\")");
      return {};
    case Mode::kSet:
      if (!EqualsNoCase(c.params[0].value, "SM"))
        return {Outcome::Kind::kCmeError, kCmeNotSupported};
      if (sim_.UsedPhonebookLocations() > 0) {
        for (auto& entry : sim_.phonebook) entry.reset();
        Changed();
      }
      return {};
    default:
      return {Outcome::Kind::kError, 0};
  }
}

// ---------------------------------------------------------------------------
// Messages "SM", text mode

Module::Outcome Module::MessageFormat(const Command& c) {
  switch (c.mode) {
    case Mode::kTest:
      InfoLine("+CMGF: (1)");
      return {};
    case Mode::kRead:
      InfoLine("+CMGF: 1");
      return {};
    case Mode::kSet: {
      const auto value = ToInt(c.params[0].value);
      if (value == 1) return {};
      if (value == 0) return {Outcome::Kind::kCmsError, kCmsNotSupported};  // no PDU mode
      return {Outcome::Kind::kError, 0};
    }
    default:
      return {Outcome::Kind::kError, 0};
  }
}

Module::Outcome Module::ShowTextParameters(const Command& c) {
  switch (c.mode) {
    case Mode::kTest:
      InfoLine("+CSDH: (0,1)");
      return {};
    case Mode::kRead:
      InfoLine("+CSDH: " + std::to_string(show_text_params_));
      return {};
    case Mode::kSet: {
      const auto value = c.params[0].empty() ? std::optional<int>(0) : ToInt(c.params[0].value);
      if (!value || *value < 0 || *value > 1) return {Outcome::Kind::kError, 0};
      show_text_params_ = *value;
      return {};
    }
    default:
      return {Outcome::Kind::kError, 0};
  }
}

Module::Outcome Module::MessageStorage(const Command& c) {
  const std::string used = std::to_string(sim_.UsedMessageSlots());
  const std::string total = std::to_string(kMessageSlots);
  switch (c.mode) {
    case Mode::kTest:
      InfoLine("+CPMS: (\"SM\"),(\"SM\"),(\"SM\")");
      return {};
    case Mode::kRead: {
      const std::string one = "\"SM\"," + used + "," + total;
      InfoLine("+CPMS: " + one + "," + one + "," + one);
      return {};
    }
    case Mode::kSet: {
      if (c.params.size() > 3) return {Outcome::Kind::kError, 0};
      for (const Param& p : c.params) {
        if (!EqualsNoCase(p.value, "SM")) return {Outcome::Kind::kCmsError, kCmsNotAllowed};
      }
      std::string line = "+CPMS: ";
      for (std::size_t i = 0; i < 3; ++i) line += (i ? "," : "") + used + "," + total;
      InfoLine(line);
      return {};
    }
    default:
      return {Outcome::Kind::kError, 0};
  }
}

std::string Module::HeaderFields(const Message& message, bool listing) const {
  const bool received = message.status == MessageStatus::kReceivedRead ||
                        message.status == MessageStatus::kReceivedUnread;
  const std::string length = std::to_string(message.text.size());
  const std::string address_type = std::to_string(NumberType(message.address));
  // <stat>,<address>,<alpha> and, for a received message (and always in a
  // list line), the centre's time stamp; stored messages have none.
  std::string fields = Quoted(StatusText(message.status)) + "," + Quoted(message.address) + ",";
  if (listing || received) fields += "," + (received ? Quoted(message.timestamp) : "");
  if (show_text_params_) {
    if (listing) {
      fields += "," + address_type + "," + length;
    } else if (received) {
      // <tooa>,<fo>,<pid>,<dcs>,<sca>,<tosca>,<length>
      fields += "," + address_type + ",4,0,0," + Quoted(sim_.centre) + "," +
                std::to_string(NumberType(sim_.centre)) + "," + length;
    } else {
      // <toda>,<fo>,<pid>,<dcs>,<vp>,<sca>,<tosca>,<length>
      fields += "," + address_type + ",17,0,0,167," + Quoted(sim_.centre) + "," +
                std::to_string(NumberType(sim_.centre)) + "," + length;
    }
  }
  return fields;
}

void Module::ListMessage(int index, const Message& message, bool listing) {
  if (listing) {
    InfoLine("+CMGL: " + std::to_string(index) + "," + HeaderFields(message, true));
  } else {
    InfoLine("+CMGR: " + HeaderFields(message, false));
  }
  // The text follows its header directly, without an empty line between.
  RawLine(message.text);
}

Module::Outcome Module::MessageList(const Command& c) {
  if (c.mode == Mode::kTest) {
    InfoLine("+CMGL: (\"REC UNREAD\",\"REC READ\",\"STO UNSENT\",\"STO SENT\",\"ALL\")");
    return {};
  }
  if (c.mode == Mode::kRead) return {Outcome::Kind::kError, 0};
  std::optional<MessageStatus> wanted = MessageStatus::kReceivedUnread;  // nullopt: all
  if (c.mode == Mode::kSet) {
    const std::string& stat = c.params[0].value;
    if (EqualsNoCase(stat, "ALL") || stat == "4") {
      wanted.reset();
    } else if (const auto status = StatusFromText(stat)) {
      wanted = *status;
    } else if (const auto number = ToInt(stat); number && *number >= 0 && *number <= 3) {
      wanted = static_cast<MessageStatus>(*number);  // the numbers of PDU mode, in the same order
    } else {
      return {Outcome::Kind::kCmsError, kCmsBadTextParameter};
    }
  }
  bool read_some = false;
  for (int i = 1; i <= kMessageSlots; ++i) {
    auto& message = sim_.messages[i - 1];
    if (!message || (wanted && message->status != *wanted)) continue;
    ListMessage(i, *message, true);
    if (message->status == MessageStatus::kReceivedUnread) {
      message->status = MessageStatus::kReceivedRead;
      read_some = true;
    }
  }
  if (read_some) Changed();
  return {};
}

Module::Outcome Module::MessageRead(const Command& c) {
  if (c.mode == Mode::kTest) return {};
  if (c.mode != Mode::kSet) return {Outcome::Kind::kError, 0};
  const auto index = ToInt(c.params[0].value);
  if (!index) return {Outcome::Kind::kError, 0};
  if (*index < 1 || *index > kMessageSlots) return {Outcome::Kind::kCmsError, kCmsInvalidIndex};
  auto& message = sim_.messages[*index - 1];
  if (!message) return {};  // a free index reads as nothing
  ListMessage(*index, *message, false);
  if (message->status == MessageStatus::kReceivedUnread) {
    message->status = MessageStatus::kReceivedRead;
    Changed();
  }
  return {};
}

Module::Outcome Module::MessageWrite(const Command& c) {
  if (c.mode == Mode::kTest) return {};
  if (c.mode == Mode::kRead) return {Outcome::Kind::kError, 0};
  text_address_.clear();
  text_status_ = MessageStatus::kStoredUnsent;
  if (c.mode == Mode::kSet) {
    text_address_ = c.params[0].value;
    if (CheckNumber(text_address_, kMaxAddressDigits) != NumberProblem::kNone) {
      return {Outcome::Kind::kCmsError, kCmsBadTextParameter};
    }
    if (c.params.size() > 1 && !c.params[1].empty()) {
      const auto type = ToInt(c.params[1].value);
      if (!type || *type < 128 || *type > 255)
        return {Outcome::Kind::kCmsError, kCmsBadTextParameter};
    }
    if (c.params.size() > 2 && !c.params[2].empty()) {
      const auto status = StatusFromText(c.params[2].value);
      if (!status) return {Outcome::Kind::kCmsError, kCmsBadTextParameter};
      text_status_ = *status;
    }
  }
  // A full storage is refused before the prompt, so no text is typed in vain.
  if (sim_.UsedMessageSlots() == kMessageSlots) return {Outcome::Kind::kCmsError, kCmsMemoryFull};
  text_purpose_ = TextPurpose::kStore;
  text_.clear();
  state_ = State::kText;
  return {Outcome::Kind::kPrompt, 0};
}

Module::Outcome Module::MessageSend(const Command& c) {
  if (c.mode == Mode::kTest) return {};
  if (c.mode != Mode::kSet) return {Outcome::Kind::kError, 0};
  if (c.params[0].value.empty() ||
      CheckNumber(c.params[0].value, kMaxAddressDigits) != NumberProblem::kNone) {
    return {Outcome::Kind::kCmsError, kCmsBadTextParameter};
  }
  if (!Registered()) return {Outcome::Kind::kCmsError, kCmsNoNetwork};
  text_purpose_ = TextPurpose::kSend;
  text_address_ = c.params[0].value;
  text_.clear();
  state_ = State::kText;
  return {Outcome::Kind::kPrompt, 0};
}

Module::Outcome Module::MessageSendStored(const Command& c) {
  if (c.mode == Mode::kTest) return {};
  if (c.mode != Mode::kSet) return {Outcome::Kind::kError, 0};
  const auto index = ToInt(c.params[0].value);
  if (!index) return {Outcome::Kind::kError, 0};
  if (*index < 1 || *index > kMessageSlots || !sim_.messages[*index - 1]) {
    return {Outcome::Kind::kCmsError, kCmsInvalidIndex};
  }
  if (!Registered()) return {Outcome::Kind::kCmsError, kCmsNoNetwork};
  auto& message = *sim_.messages[*index - 1];
  if (message.status == MessageStatus::kStoredUnsent) {
    message.status = MessageStatus::kStoredSent;
    Changed();
  }
  InfoLine("+CMSS: " + std::to_string(next_reference_));
  next_reference_ = next_reference_ % 255 + 1;
  return {};
}

Module::Outcome Module::MessageDelete(const Command& c) {
  if (c.mode == Mode::kTest) {
    InfoLine("+CMGD: (1-" + std::to_string(kMessageSlots) + "),(0-4)");
    return {};
  }
  if (c.mode != Mode::kSet) return {Outcome::Kind::kError, 0};
  const auto index = ToInt(c.params[0].value);
  if (!index) return {Outcome::Kind::kError, 0};
  int flag = 0;
  if (c.params.size() > 1 && !c.params[1].empty()) {
    const auto value = ToInt(c.params[1].value);
    if (!value || *value < 0 || *value > 4) return {Outcome::Kind::kError, 0};
    flag = *value;
  }
  if (*index < 1 || *index > kMessageSlots) return {Outcome::Kind::kCmsError, kCmsInvalidIndex};
  bool changed = false;
  if (flag == 0) {
    // Deleting a free index is no error: the client only wants it free.
    changed = sim_.messages[*index - 1].has_value();
    sim_.messages[*index - 1].reset();
  } else {
    for (auto& message : sim_.messages) {
      if (!message) continue;
      const MessageStatus s = message->status;
      const bool goes = s == MessageStatus::kReceivedRead ||
                        (flag >= 2 && s == MessageStatus::kStoredSent) ||
                        (flag >= 3 && s == MessageStatus::kStoredUnsent) || flag == 4;
      if (goes) {
        message.reset();
        changed = true;
      }
    }
  }
  if (changed) Changed();
  return {};
}

Module::Outcome Module::NewMessageIndication(const Command& c) {
  switch (c.mode) {
    case Mode::kTest:
      InfoLine("+CNMI: (0-2),(0-3),(0,2),(0-2),(0,1)");
      return {};
    case Mode::kRead: {
      std::string line = "+CNMI: ";
      for (int i = 0; i < 5; ++i)
        line += (i ? "," : "") + std::to_string(new_message_indication_[i]);
      InfoLine(line);
      return {};
    }
    case Mode::kSet:
      if (c.params.size() > 5) return {Outcome::Kind::kError, 0};
      for (std::size_t i = 0; i < c.params.size(); ++i) {
        if (c.params[i].empty()) continue;
        const auto value = ToInt(c.params[i].value);
        if (!value || *value < 0 || *value > 3) return {Outcome::Kind::kCmsError, kCmsNotSupported};
        new_message_indication_[i] = *value;
      }
      return {};
    default:
      return {Outcome::Kind::kError, 0};
  }
}

Module::Outcome Module::MessageService(const Command& c) {
  switch (c.mode) {
    case Mode::kTest:
      InfoLine("+CSMS: (0,1)");
      return {};
    case Mode::kRead:
      InfoLine("+CSMS: 0,1,1,1");
      return {};
    case Mode::kSet: {
      const auto value = ToInt(c.params[0].value);
      if (!value || *value < 0 || *value > 1) return {Outcome::Kind::kCmsError, kCmsNotSupported};
      InfoLine("+CSMS: 1,1,1");
      return {};
    }
    default:
      return {Outcome::Kind::kError, 0};
  }
}

Module::Outcome Module::TextModeParameters(const Command& c) {
  switch (c.mode) {
    case Mode::kTest:
      return {};
    case Mode::kRead: {
      std::string line = "+CSMP: ";
      for (int i = 0; i < 4; ++i) line += (i ? "," : "") + std::to_string(text_params_[i]);
      InfoLine(line);
      return {};
    }
    case Mode::kSet:
      if (c.params.size() > 4) return {Outcome::Kind::kError, 0};
      for (std::size_t i = 0; i < c.params.size(); ++i) {
        if (c.params[i].empty()) continue;
        const auto value = ToInt(c.params[i].value);
        if (!value || *value < 0 || *value > 255)
          return {Outcome::Kind::kCmsError, kCmsBadTextParameter};
        text_params_[i] = *value;
      }
      return {};
    default:
      return {Outcome::Kind::kError, 0};
  }
}

Module::Outcome Module::ServiceCentre(const Command& c) {
  switch (c.mode) {
    case Mode::kTest:
      return {};
    case Mode::kRead:
      InfoLine("+CSCA: " + Quoted(sim_.centre) + "," + std::to_string(NumberType(sim_.centre)));
      return {};
    case Mode::kSet: {
      std::string number = c.params[0].value;
      if (CheckNumber(number, kMaxAddressDigits) != NumberProblem::kNone) {
        return {Outcome::Kind::kCmsError, kCmsBadTextParameter};
      }
      if (c.params.size() > 1 && !c.params[1].empty()) {
        const auto type = ToInt(c.params[1].value);
        if (!type || *type < 128 || *type > 255)
          return {Outcome::Kind::kCmsError, kCmsBadTextParameter};
        if (*type == 145 && !number.empty() && number.front() != '+') number.insert(0, "+");
      }
      if (number != sim_.centre) {
        sim_.centre = number;
        Changed();
      }
      return {};
    }
    default:
      return {Outcome::Kind::kError, 0};
  }
}

}  // namespace vardolin::unitsim
