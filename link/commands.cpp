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

void PacedSender::Send(Command command, std::string_view text) {
  const CommandRow& row = RowOf(command);
  if (row.pause_ms > 0) pause_.Sleep(row.pause_ms);
  if (!row.port_test || port_.ComNumber() != 0) {
    std::string bytes(text);
    const bool prompt_reply = command == Command::kPromptReply;
    bytes += prompt_reply ? std::string(1, kCtrlZ) : std::string(kLineEnd);
    // The text at the prompt belongs to its "AT+CMGW=", which has its own
    // final result.
    Put(bytes, !prompt_reply);
  }
  if (row.marks_busy) state_.DeviceReady = false;
}

void PacedSender::SendDirect(std::string_view text) {
  std::string bytes(text);
  bytes += kLineEnd;
  Put(bytes, true);
}

void PacedSender::Put(const std::string& bytes, bool awaits_result) {
  // While the device is gone nothing goes out, nothing is logged and
  // nothing waits for an answer.
  if (port_.IsLost()) return;
  port_.PutString(bytes);
  last_sent_ = bytes;
  if (awaits_result) {
    std::deque<std::string>& awaited = state_.AwaitedResults;
    if (awaited.size() >= kMaxAwaitedResults) awaited.pop_front();
    awaited.emplace_back(bytes.substr(0, bytes.size() - kLineEnd.size()));
  }
  // Logged once the port took it: a send that failed to open the port went
  // nowhere.
  log_.AppendSentCommand(bytes);
}

}  // namespace vardolin
