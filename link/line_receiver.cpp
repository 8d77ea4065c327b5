#include "link/line_receiver.h"

namespace vardolin {

namespace {
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::string_view kTextPrompt = "> ";
}  // namespace

void LineReceiver::ApdComPort1TriggerAvail(std::uint16_t count) {
  log_.SetLedVisible(true);
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::uint8_t c = port_.GetChar();
    ++state_.ReceivedBytes;
    if (c == kCarriageReturn) {
      cutting_ = false;
      log_.AppendMonitorLine(state_.RxLine);
      dispatcher_.DispatchLine();
      state_.LineFirstByte = 0;
    } else if (c >= 32) {
      if (state_.LineFirstByte == 0) state_.LineFirstByte = state_.ReceivedBytes;
      if (state_.RxLine.size() >= kMaxLine) {
        // No answer of the unit is this long: a line without end (noise, a
        // broken unit) must not grow without bound. Said once per line.
        if (!cutting_) log_.AppendNote("line too long: cut at 4096 bytes");
        cutting_ = true;
        continue;
      }
      state_.RxLine.push_back(static_cast<char>(c));
      // The prompt arrives without a line end: answer it the moment its
      // blank is appended. Only an exact match counts, so at most once a line.
      if (state_.RxLine == kTextPrompt) dispatcher_.TakePrompt();
    }
    // Bytes 0 to 12 and 14 to 31 (line feed among them) are dropped.
  }
}

void LineReceiver::Reset() {
  state_.RxLine.clear();
  state_.LineFirstByte = 0;
  cutting_ = false;
}

}  // namespace vardolin
