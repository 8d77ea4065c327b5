// Work done ahead on a worker thread for a thread that needs it done (the
// font configuration at start-up): once the needing thread has finished it,
// the work is done or will never begin, and it never runs on two threads.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

}  // namespace
}  // namespace vardolin
