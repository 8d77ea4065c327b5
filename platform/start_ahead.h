#pragma once
// Start-up work done ahead, on a worker thread, while the toolkit starts.
//
// Reading the font configuration costs about as much as the toolkit start
// of a small window and does not need the toolkit: any window with text
// needs it. The program starts it the moment it starts, on a worker thread,
// and lists the machine's serial devices after it on the same thread; the
// fonts are then ready when the window lays out its first text, and the
// port chooser takes the listing (AvailableSerialDevices, in
// platform/system_ports.h).
//
// The font configuration is never read by two threads at once: the font
// library's start is not made for a second one running beside it (programs
// that let two threads load it together have seen its state damaged). So
// the toolkit's first text waits for the reading ahead (FinishStartAhead)
// once it has begun, and takes the work back when it has not.
//
// FinishStartAhead also waits for the listing, or takes it back when the
// worker has not begun it (the chooser then lists the devices itself), and
// then for the worker thread to end: once the window is being built, no
// thread of the program's own runs beside the toolkit. The toolkit may
// start a child process then (without a session bus, its accessibility
// bridge at the first text starts the bus's launcher), and the child,
// between fork and exec, lists its open files with the memory allocator; a
// lock that another thread held at the fork stays held in the child for
// ever, the child never execs, and the toolkit waits for it without end.
// The C library's allocator makes itself ready for a fork; the sanitizers'
// allocators do not, and the worker lists directories with them.

#include <condition_variable>
#include <functional>
#include <mutex>

namespace vardolin {

// Work that a worker may do ahead of the thread that needs it done. The
// needing thread calls Finish() before it goes on: the work is then either
// done or taken back (the worker will not begin it, and the needing thread
// does what it needs itself), never running.
class WorkAhead {
 public:
  explicit WorkAhead(std::function<void()> work) : work_(std::move(work)) {}
  WorkAhead(const WorkAhead&) = delete;
  WorkAhead& operator=(const WorkAhead&) = delete;

  // On the worker: does the work unless it was taken back. True when it ran.
  bool Run();
  // On the needing thread: waits while the work runs; takes it back when the
  // worker has not begun it. True when the work was done ahead.
  bool Finish();

 private:
  enum class State { kWaiting, kRunning, kDone, kTakenBack };
  std::function<void()> work_;
  std::mutex mutex_;
  std::condition_variable done_;
  State state_ = State::kWaiting;
};

// Starts the work on a worker thread (once). On the thread that starts the
// toolkit, before it starts it.
void StartAhead();

// Called before the first text is laid out (after the toolkit's start,
// which reads no font): waits for the font configuration read ahead and
// the listing, or takes back what the worker has not begun, then waits for
// the worker thread to end. Returns at once when nothing was started.
void FinishStartAhead();

}  // namespace vardolin
