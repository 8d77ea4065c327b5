#include "link/line_receiver.h"

namespace vardolin {

namespace {
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::string_view kTextPrompt = "> ";
}  // namespace

void LineReceiver::ApdComPort1TriggerAvail(std::uint16_t count) {
  log_.SetLedVisible(true);
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::uint8_t c = port_.GetChar();
    ++state_.ReceivedBytes;
    if (state_.SmsTextSkipLf) {
      // The line feed that ends a counted text's header line is not part of
      // the text.
      state_.SmsTextSkipLf = false;
      if (c == kLineFeed) continue;
    }
    if (state_.SmsTextBytes > 0) {
      TakeCountedTextByte(c);
      continue;
    }
    if (c == kCarriageReturn) {
      cutting_ = false;
      log_.AppendMonitorLine(state_.RxLine);
      if (state_.SmsTextEnded) {
        // The last line of a counted text, which the dispatcher has had
        // whole: logged, not dispatched again.
        state_.SmsTextEnded = false;
        state_.RxLine.clear();
      } else {
        dispatcher_.DispatchLine();
      }
      state_.LineFirstByte = 0;
    } else if (c >= 32) {
      if (state_.SmsTextEnded) {
        // More text than the unit said the message holds.
        state_.SmsTextEnded = false;
        dispatcher_.TakeListedTextOverrun();
      }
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

// A listed message whose header gave its length: exactly that many bytes
// are its text, whatever they hold (line ends, a line that looks like a
// header or a final result). The log still shows them line by line.
void LineReceiver::TakeCountedTextByte(std::uint8_t c) {
  state_.SmsRawText.push_back(static_cast<char>(c));
  if (c == kCarriageReturn) {
    log_.AppendMonitorLine(state_.RxLine);
    state_.RxLine.clear();
  } else if (c >= 32 && state_.RxLine.size() < kMaxLine) {
    state_.RxLine.push_back(static_cast<char>(c));
  }
  if (--state_.SmsTextBytes > 0) return;
  // The text is complete: the dispatcher takes it whole; its last line is
  // logged when the line end behind it comes.
  dispatcher_.TakeListedText();
  state_.SmsRawText.clear();
  state_.SmsTextEnded = true;
}

void LineReceiver::Reset() {
  state_.RxLine.clear();
  state_.LineFirstByte = 0;
  state_.SmsTextBytes = 0;
  state_.SmsTextSkipLf = false;
  state_.SmsTextEnded = false;
  state_.SmsRawText.clear();
  cutting_ = false;
}

}  // namespace vardolin
