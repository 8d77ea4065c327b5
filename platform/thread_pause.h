#pragma once
// The real pause between commands: it stops the user-interface thread, as
// the unit's pacing needs. Characters that arrive meanwhile wait in the
// port's receive buffer.

#include "platform/serial_port.h"

namespace vardolin {

class ThreadPause : public Pause {
 public:
  void Sleep(int milliseconds) override;
};

}  // namespace vardolin
