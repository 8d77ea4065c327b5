/*
 * Blocks the calling thread for the given milliseconds; zero or less returns at once.
 */
#include "platform/thread_pause.h"

#include <chrono>
#include <thread>

namespace vardolin {

void ThreadPause::Sleep(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace vardolin
