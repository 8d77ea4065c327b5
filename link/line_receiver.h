#pragma once
// The line receiver: builds answer lines from the received bytes, logs each
// line, dispatches it, and answers the SMS text prompt the moment it is
// complete.

#include <cstdint>

#include "link/dispatcher.h"
#include "link/link_state.h"
#include "link/surfaces.h"
#include "platform/serial_port.h"

namespace vardolin {

class LineReceiver {
 public:
  LineReceiver(LinkState& state, SerialPort& port, LogSurface& log, Dispatcher& dispatcher)
      : state_(state), port_(port), log_(log), dispatcher_(dispatcher) {}

  // Handler of the port's "characters waiting" event: reads exactly `count`
  // bytes. A ConversionError from an answer operation leaves this handler at
  // once; the bytes not yet read stay in the port for the next event.
  void ApdComPort1TriggerAvail(std::uint16_t count);

  // Forgets a line cut short by a lost connection.
  void Reset();

  // The longest line kept; the rest of a longer line is dropped up to its
  // carriage return.
  static constexpr std::size_t kMaxLine = 4096;

 private:
  void TakeCountedTextByte(std::uint8_t c);

  LinkState& state_;
  SerialPort& port_;
  LogSurface& log_;
  Dispatcher& dispatcher_;
  bool cutting_ = false;  // the line in RxLine reached kMaxLine
};

}  // namespace vardolin
