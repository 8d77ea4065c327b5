#include "link/commands.h"

#include <string>

namespace vardolin {

const CommandRow& RowOf(Command command) {
  for (const CommandRow& row : kCommandTable) {
    if (row.command == command) return row;
  }
  // Every enumerator has a row; reaching here is a programming error.
  return kCommandTable[0];
}

std::uint64_t PacedSender::Send(Command command, std::string_view text) {
  const CommandRow& row = RowOf(command);
  if (row.pause_ms > 0) pause_.Sleep(row.pause_ms);
  std::uint64_t id = 0;
  if (!row.port_test || port_.ComNumber() != 0) {
    std::string bytes(text);
    const bool prompt_reply = command == Command::kPromptReply;
    bytes += prompt_reply ? std::string(1, kCtrlZ) : std::string(kLineEnd);
    // The text at the prompt belongs to its "AT+CMGW=", which has its own
    // final result.
    id = Put(bytes, !prompt_reply, row.marks_busy, row.port_test);
  }
  if (row.marks_busy) state_.DeviceReady = false;
  return id;
}

std::uint64_t PacedSender::SendDirect(std::string_view text) {
  std::string bytes(text);
  bytes += kLineEnd;
  // Held, it goes out only while the port number is not 0, as when it was
  // decided (the buttons and the timer ask only with one); the echo-off,
  // "AT" and the listing's parameters go out without.
  const bool port_tested = text != kEchoOff && text != kNoOperation && text != kShowTextParameters;
  return Put(bytes, true, false, port_tested);
}

std::uint64_t PacedSender::Put(const std::string& bytes, bool awaits_result, bool marks_busy,
                               bool port_test) {
  // While the device is gone nothing goes out, nothing is logged and
  // nothing waits for an answer.
  if (port_.IsLost()) return 0;
  std::vector<AwaitedCommand> lost;
  std::uint64_t id = 0;
  const std::string_view text = std::string_view(bytes).substr(0, bytes.size() - kLineEnd.size());
  // What was held goes first, in order.
  if (awaits_result && state_.Awaited.waiting().empty()) SendHeld();
  if (awaits_result && state_.Awaited.MustHold()) {
    // Another command is on the line: this one goes out once it has its
    // result (or is lost), so that no result can be taken for the other's.
    id = state_.Awaited.Hold(text, marks_busy, port_test, lost);
  } else {
    // What the unit had sent before this command left: the bytes read and
    // those still waiting. Taken before the send, so that no answer to it
    // can be counted in.
    const std::uint64_t mark = state_.ReceivedBytes + port_.BytesWaiting();
    Transmit(bytes);
    if (awaits_result) id = state_.Awaited.Sent(text, mark, lost);
  }
  if (on_lost_) {
    for (const AwaitedCommand& command : lost) on_lost_(command);
  }
  return id;
}

bool PacedSender::SendHeld() {
  if (port_.IsLost()) return false;
  std::optional<AwaitedCommand> next = state_.Awaited.TakeHeld();
  // A command that goes out only with a port number, held while there was
  // one, does not go out once it is 0: it is given up unsent.
  while (next && next->port_test && port_.ComNumber() == 0) {
    if (on_lost_) on_lost_(*next);
    next = state_.Awaited.TakeHeld();
  }
  if (!next) return false;
  const std::uint64_t mark = state_.ReceivedBytes + port_.BytesWaiting();
  const std::string bytes = next->text + std::string(kLineEnd);
  // The answer before it may have freed the link; this one holds it again.
  if (next->busy) state_.DeviceReady = false;
  // On the line before it goes out: should the send fail, it is given up
  // as any unanswered command is.
  state_.Awaited.SentHeld(std::move(*next), mark);
  Transmit(bytes);
  return true;
}

void PacedSender::GiveUpWaiting() {
  for (const AwaitedCommand& command : state_.Awaited.GiveUp()) {
    if (on_lost_) on_lost_(command);
  }
  SendHeld();
}

void PacedSender::Transmit(const std::string& bytes) {
  port_.PutString(bytes);
  last_sent_ = bytes;
  // Logged once the port took it: a send that failed to open the port went
  // nowhere.
  log_.AppendSentCommand(bytes);
}

}  // namespace vardolin
