#pragma once
// The real pause between commands: it stops the user-interface thread, as
// the unit's pacing needs. Characters that arrive meanwhile wait in the
// port's receive buffer. One backend per system: platform/posix/
// thread_pause.cpp, platform/win32/thread_pause.cpp (the system's Sleep, on
// a timer of a millisecond while it lasts).

#include "platform/serial_port.h"

namespace vardolin {

class ThreadPause : public Pause {
 public:
  void Sleep(int milliseconds) override;
};

}  // namespace vardolin
