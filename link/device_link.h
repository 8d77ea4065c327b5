#pragma once
// The device link: line receiver, dispatcher with its "OK" frame, and link
// supervision, wired to one LinkState, one serial port and the window's
// surfaces. TForm1 owns one DeviceLink and forwards its events to it.

#include <cstdint>

#include "link/commands.h"
#include "link/link_state.h"
#include "link/sim_sequences.h"
#include "link/surfaces.h"
#include "platform/serial_port.h"

namespace vardolin {

// Link supervision: the one-second timer, the synchro bar, the signal meter,
// the operator and SMS-centre panels.
class Supervision {
 public:
  Supervision(LinkState& state, PacedSender& sender, SupervisionSurface& surface,
              LogSurface& log)
      : state_(state), sender_(sender), surface_(surface), log_(log) {}

  void Timer1Timer();
  void MarkLinkAlive();
  void TakeRegistration();
  void TakeSignalQuality();
  void TakeOperator();
  void TakeCentreNumber();
  void AskCentre();

 private:
  LinkState& state_;
  PacedSender& sender_;
  SupervisionSurface& surface_;
  LogSurface& log_;
};

// Recognises each completed line and hands it to the one operation that owns
// that kind of answer. Answers are never matched to the commands that caused
// them: the flags of LinkState alone decide what an "OK" moves on.
class Dispatcher {
 public:
  Dispatcher(LinkState& state, Supervision& supervision, SimSequences& sequences)
      : state_(state), supervision_(supervision), sequences_(sequences) {}

  void DispatchLine();
  void TakeOk();

 private:
  LinkState& state_;
  Supervision& supervision_;
  SimSequences& sequences_;
};

// Builds answer lines from the received bytes, logs each line, dispatches
// it, and answers the SMS text prompt the moment it is complete.
class LineReceiver {
 public:
  LineReceiver(LinkState& state, SerialPort& port, LogSurface& log, Dispatcher& dispatcher,
               SimSequences& sequences)
      : state_(state), port_(port), log_(log), dispatcher_(dispatcher), sequences_(sequences) {}

  // Handler of the port's "characters waiting" event: reads exactly `count`
  // bytes. A ConversionError from an answer operation leaves this handler at
  // once; the bytes not yet read stay in the port for the next event.
  void ApdComPort1TriggerAvail(std::uint16_t count);

 private:
  LinkState& state_;
  SerialPort& port_;
  LogSurface& log_;
  Dispatcher& dispatcher_;
  SimSequences& sequences_;
};

class DeviceLink {
 public:
  DeviceLink(LinkState& state, SerialPort& port, Pause& pause, LogSurface& log,
             SupervisionSurface& supervision_surface, SimSequences& sequences)
      : sender_(state, port, pause),
        supervision_(state, sender_, supervision_surface, log),
        dispatcher_(state, supervision_, sequences),
        receiver_(state, port, log, dispatcher_, sequences) {}

  PacedSender& sender() { return sender_; }
  Supervision& supervision() { return supervision_; }
  Dispatcher& dispatcher() { return dispatcher_; }
  LineReceiver& receiver() { return receiver_; }

 private:
  PacedSender sender_;
  Supervision supervision_;
  Dispatcher dispatcher_;
  LineReceiver receiver_;
};

}  // namespace vardolin
