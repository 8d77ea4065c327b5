// The output pacer on a made-up clock: latency, line rate, split batches.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unitsim/output_pacer.h"

namespace vardolin::unitsim {
namespace {

using std::chrono::milliseconds;

// One run of bytes taken from the pacer; the time is when Ready() offered it, not when its last
// byte would have left the line.
struct Write {
  Clock::time_point at;
  std::string bytes;
};

// Writes everything the pacer lets out, jumping the clock to each NextReady().
std::vector<Write> Drain(OutputPacer& pacer, Clock::time_point now) {
  std::vector<Write> writes;
  // The guard counts clock jumps as well as writes, so a pacer that never empties fails the check
  // after the loop instead of hanging the test.
  for (int guard = 0; guard < 100'000 && !pacer.empty(); ++guard) {
    const std::string_view ready = pacer.Ready(now);
    if (ready.empty()) {
      const auto next = pacer.NextReady();
      EXPECT_TRUE(next.has_value());
      EXPECT_GT(*next, now) << "NextReady() must move on when nothing is ready";
      now = *next;
      continue;
    }
    // Ready() gives only a view, so the bytes are copied before Written() changes the pacer's
    // state. Each run is taken whole and the clock stays put, so later times come from NextReady()
    // alone.
    writes.push_back({now, std::string(ready)});
    pacer.Written(ready.size(), now);
  }
  EXPECT_TRUE(pacer.empty());
  return writes;
}

// Ignores times and cut points, so comparing the result with the input shows any byte lost,
// repeated or out of order.
std::string Joined(const std::vector<Write>& writes) {
  std::string all;
  for (const auto& w : writes) all += w.bytes;
  return all;
}

const Clock::time_point t0 = Clock::time_point{} + std::chrono::hours(1);

TEST(UnitsimPacer, WithoutFaultsEverythingGoesAtOnceInOrder) {
  OutputPacer pacer;
  pacer.AddEcho("AT\r", t0);
  pacer.AddAnswer("\r\nOK\r\n", t0);
  EXPECT_EQ(pacer.Ready(t0), "AT\r");
  pacer.Written(3, t0);
  EXPECT_EQ(pacer.Ready(t0), "\r\nOK\r\n");
  pacer.Written(2, t0);  // a partial write keeps the rest
  EXPECT_EQ(pacer.Ready(t0), "OK\r\n");
  pacer.Written(4, t0);
  EXPECT_TRUE(pacer.empty());
  EXPECT_EQ(pacer.NextReady(), std::nullopt);
}

TEST(UnitsimPacer, LatencyDelaysAnswersNotEcho) {
  OutputPacer pacer({.latency = milliseconds(300)});
  pacer.AddEcho("AT\r", t0);
  pacer.AddAnswer("\r\nOK\r\n", t0);
  pacer.AddUnsolicited("\r\n+CSQ: 1,99\r\n", t0);
  const auto writes = Drain(pacer, t0);
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[0].at, t0);
  EXPECT_EQ(writes[1].at, t0 + milliseconds(300));
  EXPECT_EQ(writes[1].bytes, "\r\nOK\r\n");
  // Expects 300 ms, not 600: the latency of lines queued together does not add up.
  EXPECT_EQ(writes[2].at, t0 + milliseconds(300)) << "unsolicited lines wait their turn";
}

TEST(UnitsimPacer, EchoOfTheNextCommandWaitsBehindADelayedAnswer) {
  OutputPacer pacer({.latency = milliseconds(100)});
  pacer.AddAnswer("\r\nOK\r\n", t0);
  pacer.AddEcho("AT\r", t0 + milliseconds(10));
  // The echo has no latency of its own, but the answer ahead of it is not due until 100 ms, so
  // nothing may go out at 10 ms.
  EXPECT_EQ(pacer.Ready(t0 + milliseconds(10)), "");
  const auto writes = Drain(pacer, t0 + milliseconds(10));
  EXPECT_EQ(Joined(writes), "\r\nOK\r\nAT\r");
}

TEST(UnitsimPacer, LineRateIs1920BytesASecond) {
  OutputPacer pacer({.line_rate = true});
  const std::string answer(1920, 'x');
  pacer.AddAnswer(answer, t0);
  const auto writes = Drain(pacer, t0);
  EXPECT_EQ(Joined(writes), answer);
  for (const auto& w : writes) EXPECT_LE(w.bytes.size(), OutputPacer::kLineRateRun);
  // The last run starts once all bytes before it have had their time on the line.
  const auto last_start = writes.back().at - t0;
  // 1912 bytes at 1920 a second take about 0.9958 s. Multiplying first keeps the integer division
  // from giving 0, and LL gives the product room. The 2 ms tolerance is under the roughly 4.2 ms
  // that 8 bytes take.
  const auto expected = std::chrono::nanoseconds(1'000'000'000LL * (1920 - 8) / 1920);
  EXPECT_NEAR(std::chrono::duration<double>(last_start).count(),
              std::chrono::duration<double>(expected).count(), 0.002);
}

TEST(UnitsimPacer, SplitCutsAnswersIntoSeparatedBatches) {
  OutputPacer pacer({.split = true, .seed = 7});
  std::string answer;
  for (int i = 1; i <= 20; ++i)
    answer += "\r\n+CPBR: " + std::to_string(i) + ",\"112\",129,\"X\"\r\n";
  pacer.AddEcho("AT+CPBR=1,100\r", t0);
  pacer.AddAnswer(answer, t0);
  const auto writes = Drain(pacer, t0);
  // The answer is 531 bytes, so batches of at most 12 bytes need at least 45 writes after the
  // echo.
  ASSERT_GT(writes.size(), 20u);
  EXPECT_EQ(writes[0].bytes, "AT+CPBR=1,100\r") << "the echo is not cut";
  EXPECT_EQ(Joined(writes), "AT+CPBR=1,100\r" + answer);
  // Starts past the echo, whose 14 bytes exceed the batch limit. Gaps are checked from index 2,
  // since the first batch has only the echo before it.
  for (std::size_t i = 1; i < writes.size(); ++i) {
    EXPECT_LE(writes[i].bytes.size(), 12u);
    if (i >= 2) {
      EXPECT_GE(writes[i].at - writes[i - 1].at, milliseconds(1));
      EXPECT_LE(writes[i].at - writes[i - 1].at, OutputPacer::kMaxSplitGap);
    }
  }
}

TEST(UnitsimPacer, SplitIsReproducibleFromItsSeed) {
  // Builds a new pacer per call, so equal seeds start from equal state; only batch sizes are
  // compared, not gaps.
  auto cuts = [](std::uint32_t seed) {
    OutputPacer pacer({.split = true, .seed = seed});
    pacer.AddAnswer(std::string(500, 'x'), t0);
    std::vector<std::size_t> sizes;
    for (const auto& w : Drain(pacer, t0)) sizes.push_back(w.bytes.size());
    return sizes;
  };
  EXPECT_EQ(cuts(3), cuts(3));
  EXPECT_NE(cuts(3), cuts(4));
}

}  // namespace
}  // namespace vardolin::unitsim
