#include "platform/start_ahead.h"

#include <thread>

#include "platform/system_ports.h"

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

// After the fonts: the port chooser's list of the serial devices.
WorkAhead& Listing() {
  static WorkAhead listing([] { ListSerialDevicesAhead(); });
  return listing;
}

// The worker, joined by FinishStartAhead; a program that returns without
// calling it joins the worker on the way out.
struct Worker {
  std::thread thread;
  bool started = false;
  ~Worker() {
    if (thread.joinable()) thread.join();
  }
};

Worker& TheWorker() {
  static Worker worker;
  return worker;
}

}  // namespace

void StartAhead() {
  // The work is made before the worker's state, so that it is destroyed
  // after a late join at the program's end.
  WorkAhead& fonts = Fonts();
  WorkAhead& listing = Listing();
  Worker& worker = TheWorker();
  if (worker.started) return;
  worker.started = true;
  worker.thread = std::thread([&fonts, &listing] {
    fonts.Run();
    listing.Run();
  });
}

void FinishStartAhead() {
  Fonts().Finish();
  // A listing not begun is left to the port chooser, which lists the
  // devices itself.
  Listing().Finish();
  Worker& worker = TheWorker();
  if (worker.thread.joinable()) worker.thread.join();
}

}  // namespace vardolin
