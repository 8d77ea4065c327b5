#include "platform/thread_pause.h"

#include <windows.h>
#include <timeapi.h>

namespace vardolin {

void ThreadPause::Sleep(int milliseconds) {
  if (milliseconds <= 0) return;
  // Windows wakes a sleeping thread at its timer's ticks, 15.6 ms apart
  // unless a program asks for finer ones: each pause could last up to a tick
  // longer, and a phonebook save has one before every command. The finer
  // timer is asked for only while the pause lasts.
  const bool fine = ::timeBeginPeriod(1) == TIMERR_NOERROR;
  ::Sleep(static_cast<DWORD>(milliseconds));
  if (fine) ::timeEndPeriod(1);
}

}  // namespace vardolin
