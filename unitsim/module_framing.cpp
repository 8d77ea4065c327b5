// The module's framing: received bytes become command lines (echo, line
// end, backspace, "A/", the text typed at the prompt), and answers become
// bytes (information lines, final results in verbose or numeric form, the
// prompt, line noise).

#include <utility>

#include "unitsim/at_module.h"
#include "unitsim/text.h"

namespace vardolin::unitsim {

namespace {

constexpr char kCtrlZ = 26;   // ends a message text at the prompt
constexpr char kEscape = 27;  // cancels it
constexpr char kBackspace = 8;
constexpr std::size_t kMaxCommandLine = 512;  // longer lines are refused with ERROR
// A held echo beyond this goes out after all (the line may still be lost):
// backspaces could otherwise make it grow without end.
constexpr std::size_t kMaxHeldEcho = 2 * kMaxCommandLine;
constexpr std::size_t kMaxHeldText = 4096;  // bytes of a message text kept at the prompt

}  // namespace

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
  EchoCommandByte(ch);
  if (ch == '\r') {
    std::string line;
    line.swap(line_);
    const bool overflow = line_overflow_;
    line_overflow_ = false;
    const std::optional<std::string> held = TakeHeldEcho();
    after_cr_ = true;
    if (overflow) {
      current_line_ = line;
      Finish(result::kError);
      return;
    }
    RunLine(line, held);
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
    const std::optional<std::string> held = TakeHeldEcho();
    if (!last_line_.empty()) {
      RunLine(std::string(last_line_), held);
    } else {
      if (held && echo_) Emit(ChunkKind::kEcho, *held);
      Finish(result::kError);
    }
  }
}

void Module::EchoCommandByte(char ch) {
  if (!hold_echo_ || echo_released_) {
    if (echo_) Emit(ChunkKind::kEcho, std::string_view(&ch, 1));
    return;
  }
  // Held whatever the echo setting: a line that resets the module is echoed
  // by the module that came back with echo on.
  line_echo_ += ch;
  if (line_echo_.size() > kMaxHeldEcho || line_overflow_) {
    if (echo_) Emit(ChunkKind::kEcho, line_echo_);
    line_echo_.clear();
    echo_released_ = true;
  }
}

std::optional<std::string> Module::TakeHeldEcho() {
  const bool held = hold_echo_ && !echo_released_;
  echo_released_ = false;
  std::string echo;
  echo.swap(line_echo_);
  if (!held) return std::nullopt;
  return echo;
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
    text_overflow_ = false;
    Finish(result::kOk);
    return;
  }
  if (ch == kBackspace) {
    if (!text_.empty()) text_.pop_back();
    if (echo_) Emit(ChunkKind::kEcho, std::string_view(&ch, 1));
    return;
  }
  if (ch != kCtrlZ) {
    // Kept up to a bound far over the limit, so that backspaces still edit
    // an overlong text exactly; beyond it, the text is refused at byte 26.
    if (text_.size() < kMaxHeldText) {
      text_ += ch;
    } else {
      text_overflow_ = true;
    }
    if (echo_) Emit(ChunkKind::kEcho, std::string_view(&ch, 1));
    return;
  }
  state_ = State::kCommand;
  std::string text;
  text.swap(text_);
  if (std::exchange(text_overflow_, false)) {
    Finish(result::kCmsBadTextParameter);
    return;
  }
  Finish(TextEntered(std::move(text)));
}

// ---------------------------------------------------------------------------
// Sending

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
  std::string framed;
  if (verbose_) {
    framed = "\r\n" + std::string(verbose) + "\r\n";
  } else if (numeric >= 0) {
    framed = std::to_string(numeric) + "\r";
  } else {
    framed = std::string(verbose) + "\r";
  }
  Emit(ChunkKind::kAnswer, framed);
  if (options_.double_rate > 0 && Chance(options_.double_rate)) {
    Report(FaultEvent::Kind::kDoubled, current_line_, verbose);
    Emit(ChunkKind::kAnswer, framed);
  }
}

void Module::Finish(const Outcome& outcome) {
  if (outcome.prompt) {
    Emit(ChunkKind::kAnswer, "\r\n> ");
    return;  // no noise after the prompt: the client is about to type
  }
  const ResultCode& code = outcome.result;
  switch (code.family) {
    case ResultCode::Family::kFinal:
      FinalResult(code.text, code.number);
      break;
    case ResultCode::Family::kCme:
      if (cmee_ == 0) {
        FinalResult(result::kError.text, result::kError.number);
      } else {
        FinalResult("+CME ERROR: " + (cmee_ == 2 ? std::string(code.text)
                                                 : std::to_string(code.number)),
                    -1);
      }
      break;
    case ResultCode::Family::kCms:
      // Message-service errors are reported whatever +CMEE says.
      FinalResult("+CMS ERROR: " + (cmee_ == 2 ? std::string(code.text)
                                               : std::to_string(code.number)),
                  -1);
      break;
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

}  // namespace vardolin::unitsim
