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
    id = Put(bytes, !prompt_reply);
  }
  if (row.marks_busy) state_.DeviceReady = false;
  return id;
}

std::uint64_t PacedSender::SendDirect(std::string_view text) {
  std::string bytes(text);
  bytes += kLineEnd;
  return Put(bytes, true);
}

std::uint64_t PacedSender::Put(const std::string& bytes, bool awaits_result) {
  // While the device is gone nothing goes out, nothing is logged and
  // nothing waits for an answer.
  if (port_.IsLost()) return 0;
  // What the unit had sent before this command left: the bytes read and
  // those still waiting. Taken before the send, so that no answer to it can
  // be counted in.
  const std::uint64_t mark = state_.ReceivedBytes + port_.BytesWaiting();
  port_.PutString(bytes);
  last_sent_ = bytes;
  std::uint64_t id = 0;
  if (awaits_result) {
    std::vector<AwaitedCommand> lost;
    id = state_.Awaited.Sent(std::string_view(bytes).substr(0, bytes.size() - kLineEnd.size()),
                             mark, lost);
    if (on_lost_) {
      for (const AwaitedCommand& command : lost) on_lost_(command);
    }
  }
  // Logged once the port took it: a send that failed to open the port went
  // nowhere.
  log_.AppendSentCommand(bytes);
  return id;
}

}  // namespace vardolin
