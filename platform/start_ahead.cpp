#include "platform/start_ahead.h"

#ifdef VARDOLIN_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace vardolin {

bool WorkAhead::Run() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (state_ != State::kWaiting) return false;
    state_ = State::kRunning;
  }
  if (work_) work_();
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    state_ = State::kDone;
  }
  done_.notify_all();
  return true;
}

bool WorkAhead::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (state_ == State::kWaiting) {
    state_ = State::kTakenBack;
    return false;
  }
  done_.wait(lock, [this] { return state_ != State::kRunning; });
  return state_ == State::kDone;
}

namespace {

// Made before the worker starts, so that it outlives the worker's thread
// (which the listing's own state joins when the program ends).
WorkAhead& Fonts() {
  static WorkAhead fonts([] {
#ifdef VARDOLIN_HAVE_FONTCONFIG
    // The toolkit's font database (on Linux, fontconfig) later finds the
    // configuration and the font caches loaded.
    FcInit();
#endif
  });
  return fonts;
}

}  // namespace

void StartAhead() {
  WorkAhead& fonts = Fonts();
  ListSerialPortsAhead([&fonts] { fonts.Run(); });
}

void FinishStartAhead() { Fonts().Finish(); }

}  // namespace vardolin
