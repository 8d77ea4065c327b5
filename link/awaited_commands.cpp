#include "link/awaited_commands.h"

#include <iterator>

namespace vardolin {

namespace {

// Rule 3's table: an information answer that starts so answers only the
// command that starts so. "+CSQ" is not in it: the unit may send it of its
// own accord. "+CREG" counts only as the answer to a question in mode 0
// ("+CREG: 0,<stat>"), which the unit never sends unasked.
struct OnlyAnswer {
  std::string_view answer;
  std::string_view command;
};
constexpr OnlyAnswer kOnlyAnswers[] = {
    {"+CPBR:", "AT+CPBR="}, {"+CMGL:", "AT+CMGL="}, {"+CMGW:", "AT+CMGW="},
    {"+CSCA:", "AT+CSCA?"}, {"+COPS:", "AT+COPS?"}, {"+CAMM:", "AT+CAMM?"},
    {"+CREG: 0,", "AT+CREG?"},
};

// Rule 2's commands that always get an information answer before "OK".
constexpr std::string_view kAlwaysInformed[] = {"AT+CREG?", "AT+CSQ",   "AT+COPS?",
                                                 "AT+CSCA?", "AT+CAMM?", "AT+CMGW="};

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::string_view AwaitedCommands::OnlyAnswerOf(std::string_view line) {
  for (const OnlyAnswer& row : kOnlyAnswers) {
    if (StartsWith(line, row.answer)) return row.command;
  }
  return {};
}

bool AwaitedCommands::AlwaysInformed(std::string_view command) {
  for (std::string_view prefix : kAlwaysInformed) {
    if (prefix.back() == '=' ? StartsWith(command, prefix) : command == prefix) return true;
  }
  return false;
}

std::uint64_t AwaitedCommands::Sent(std::string_view text, std::uint64_t mark,
                                    std::vector<AwaitedCommand>& lost) {
  if (waiting_.size() >= kMax) {
    lost.push_back(std::move(waiting_.front()));
    waiting_.pop_front();
  }
  AwaitedCommand command;
  command.id = next_id_++;
  command.text = std::string(text);
  command.mark = mark;
  waiting_.push_back(command);
  return command.id;
}

std::uint64_t AwaitedCommands::Hold(std::string_view text, bool busy, bool port_test,
                                    std::vector<AwaitedCommand>& lost) {
  // The timer and the answers ask the same questions again and again; one
  // of each in the queue is enough.
  if (AlwaysInformed(text) && text.substr(0, 8) != "AT+CMGW=") {
    for (const AwaitedCommand& held : held_) {
      if (held.text == text) return held.id;
    }
  }
  if (!held_.empty() && size() >= kMax) {
    lost.push_back(std::move(held_.front()));
    held_.pop_front();
  }
  AwaitedCommand command;
  command.id = next_id_++;
  command.text = std::string(text);
  command.busy = busy;
  command.port_test = port_test;
  command.went_out = false;
  held_.push_back(command);
  return command.id;
}

std::optional<AwaitedCommand> AwaitedCommands::TakeHeld() {
  if (!waiting_.empty() || held_.empty()) return std::nullopt;
  AwaitedCommand next = std::move(held_.front());
  held_.pop_front();
  return next;
}

void AwaitedCommands::SentHeld(AwaitedCommand command, std::uint64_t mark) {
  command.mark = mark;
  command.quiet_ticks = 0;
  command.went_out = true;
  waiting_.push_back(std::move(command));
}

bool AwaitedCommands::DropHeld(std::uint64_t id) {
  for (auto it = held_.begin(); it != held_.end(); ++it) {
    if (it->id == id) {
      held_.erase(it);
      return true;
    }
  }
  return false;
}

Attribution AwaitedCommands::TakeResult(std::uint64_t first_byte, bool ok) {
  Attribution attribution;
  // Only for a command behind it that the result can answer: alone, the
  // question keeps the "OK" (a unit that answers it so is still answering).
  while (ok && waiting_.size() > 1 && waiting_[1].mark < first_byte &&
         AlwaysInformed(waiting_.front().text) && !waiting_.front().informed) {
    attribution.lost.push_back(std::move(waiting_.front()));
    waiting_.pop_front();
  }
  if (!waiting_.empty() && waiting_.front().mark < first_byte) {
    attribution.kind = Attribution::Kind::kAnswer;
    attribution.command = std::move(waiting_.front());
    waiting_.pop_front();
    // The unit has answered past the expired command: its answer cannot
    // come any more.
    expired_.reset();
    return attribution;
  }
  if (expired_ && expired_->mark < first_byte) {
    attribution.kind = Attribution::Kind::kLate;
    attribution.command = std::move(*expired_);
    expired_.reset();
  }
  return attribution;
}

std::vector<AwaitedCommand> AwaitedCommands::LostBefore(std::string_view command_prefix,
                                                        std::uint64_t first_byte) {
  std::vector<AwaitedCommand> lost;
  std::size_t at = 0;
  while (at < waiting_.size() && waiting_[at].mark < first_byte &&
         !StartsWith(waiting_[at].text, command_prefix)) {
    ++at;
  }
  // No command of that kind went out before the line arrived: the line
  // answers none of ours and shows nothing.
  if (at == waiting_.size() || waiting_[at].mark >= first_byte) return lost;
  for (std::size_t i = 0; i < at; ++i) lost.push_back(std::move(waiting_[i]));
  waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(at));
  waiting_.front().informed = true;
  if (!lost.empty()) expired_.reset();
  return lost;
}

std::vector<AwaitedCommand> AwaitedCommands::TakeInformation(std::string_view line,
                                                             std::uint64_t first_byte) {
  // "+CSQ" may come unasked, so it shows nothing lost; but it is the
  // information answer of a waiting "AT+CSQ".
  if (StartsWith(line, "+CSQ:")) {
    for (AwaitedCommand& command : waiting_) {
      if (command.mark >= first_byte) break;
      if (command.text == "AT+CSQ") {
        command.informed = true;
        break;
      }
    }
    return {};
  }
  const std::string_view command = OnlyAnswerOf(line);
  if (command.empty()) return {};
  return LostBefore(command, first_byte);
}

std::vector<AwaitedCommand> AwaitedCommands::TakePrompt(std::uint64_t first_byte) {
  return LostBefore("AT+CMGW=", first_byte);
}

std::vector<AwaitedCommand> AwaitedCommands::Tick(bool heard) {
  std::vector<AwaitedCommand> expired;
  for (AwaitedCommand& command : waiting_) {
    command.quiet_ticks = heard ? 0 : command.quiet_ticks + 1;
  }
  // The first tick after a command went out may come at once: a command is
  // lost only after kQuietTicks whole ticks of silence. Older commands have
  // waited at least as long as newer ones, so the lost ones lead the queue;
  // a newer one may still be answered.
  while (!waiting_.empty() && waiting_.front().quiet_ticks > kQuietTicks) {
    expired.push_back(std::move(waiting_.front()));
    waiting_.pop_front();
  }
  if (!expired.empty()) expired_ = expired.back();
  return expired;
}

std::vector<AwaitedCommand> AwaitedCommands::GiveUp() {
  std::vector<AwaitedCommand> given_up(std::make_move_iterator(waiting_.begin()),
                                       std::make_move_iterator(waiting_.end()));
  waiting_.clear();
  if (!given_up.empty()) expired_ = given_up.back();
  return given_up;
}

void AwaitedCommands::Clear() {
  waiting_.clear();
  held_.clear();
  expired_.reset();
}

bool AwaitedCommands::Waits(std::uint64_t id) const {
  for (const AwaitedCommand& command : waiting_) {
    if (command.id == id) return true;
  }
  for (const AwaitedCommand& command : held_) {
    if (command.id == id) return true;
  }
  return false;
}

}  // namespace vardolin
