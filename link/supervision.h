#pragma once
// Link supervision: the one-second timer, the synchro bar, the signal meter,
// and the operator and SMS-centre panels.

#include "link/commands.h"
#include "link/link_state.h"
#include "link/surfaces.h"

namespace vardolin {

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

}  // namespace vardolin
