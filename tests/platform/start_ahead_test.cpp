// Work done ahead on a worker thread for a thread that needs it done (the
// font configuration at start-up): once the needing thread has finished it,
// the work is done or will never begin, and it never runs on two threads;
// and once the start-up work is finished, its worker thread has ended.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "platform/start_ahead.h"
#include "tests/support/deadline.h"

namespace vardolin {
namespace {

TEST(WorkAhead, NotBegunIsTakenBackAndNeverRuns) {
  int runs = 0;
  WorkAhead work([&runs] { ++runs; });
  EXPECT_FALSE(work.Finish());
  EXPECT_FALSE(work.Run());  // the worker comes late: it leaves the work alone
  EXPECT_FALSE(work.Finish());
  EXPECT_EQ(runs, 0);
}

TEST(WorkAhead, DoneAheadIsNotDoneAgain) {
  int runs = 0;
  WorkAhead work([&runs] { ++runs; });
  EXPECT_TRUE(work.Run());
  EXPECT_FALSE(work.Run());
  EXPECT_TRUE(work.Finish());
  EXPECT_EQ(runs, 1);
}

// The needing thread comes while the worker is in the work: it goes on only
// once the work has ended.
TEST(WorkAhead, RunningWorkIsWaitedFor) {
  std::promise<void> entered;
  std::promise<void> release;
  std::atomic<bool> ended{false};
  WorkAhead work([&entered, released = release.get_future().share()] {
    entered.set_value();
    // Bounded, so that a broken wait fails the test instead of hanging it.
    released.wait_for(vardolin::testing::kDeadline);
  });
  std::thread worker([&work] { work.Run(); });
  ASSERT_EQ(entered.get_future().wait_for(vardolin::testing::kDeadline),
            std::future_status::ready);
  // Let the work go on a little later, and mark its end before it returns:
  // a Finish() that did not wait would return before the mark.
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ended = true;
    release.set_value();
  });
  EXPECT_TRUE(work.Finish());
  EXPECT_TRUE(ended.load());
  releaser.join();
  worker.join();
}

std::size_t ThreadsOfThisProcess() {
  std::size_t threads = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    ++threads;
  }
  return threads;
}

// The window is built after FinishStartAhead, and the toolkit may start a
// child process then: no thread of the start-up work may be left running
// (a child forked while it holds a lock would wait for that lock for ever).
TEST(StartAhead, FinishedLeavesNoThreadOfItsOwn) {
  if (!std::filesystem::exists("/proc/self/task")) GTEST_SKIP() << "no /proc/self/task";
  const std::size_t before = ThreadsOfThisProcess();
  StartAhead();
  StartAhead();  // once only
  FinishStartAhead();
  EXPECT_EQ(ThreadsOfThisProcess(), before);
  FinishStartAhead();  // a second call finds nothing to wait for
  EXPECT_EQ(ThreadsOfThisProcess(), before);
}

}  // namespace
}  // namespace vardolin
