#pragma once
// The device link: line receiver, dispatcher with its "OK" frame, and link
// supervision, wired to one LinkState, the one paced sender and the
// window's surfaces. The SIM sequences plug in below it (simcard/unit_engine.h
// wires the whole engine).

#include "link/commands.h"
#include "link/dispatcher.h"
#include "link/line_receiver.h"
#include "link/link_state.h"
#include "link/sim_sequences.h"
#include "link/supervision.h"
#include "link/surfaces.h"

namespace vardolin {

class DeviceLink {
 public:
  DeviceLink(LinkState& state, PacedSender& sender, LogSurface& log,
             SupervisionSurface& supervision_surface, SimSequences& sequences)
      : sender_(sender),
        supervision_(state, sender, supervision_surface, log),
        dispatcher_(state, sender, supervision_, sequences, log),
        receiver_(state, sender.port(), log, dispatcher_) {}

  PacedSender& sender() { return sender_; }
  Supervision& supervision() { return supervision_; }
  Dispatcher& dispatcher() { return dispatcher_; }
  LineReceiver& receiver() { return receiver_; }

 private:
  PacedSender& sender_;
  Supervision supervision_;
  Dispatcher dispatcher_;
  LineReceiver receiver_;
};

}  // namespace vardolin
