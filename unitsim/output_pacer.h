#pragma once
// When the bytes that the simulated module produces go out on the line.
//
// The pacer holds the module's output in order and says, for a given moment,
// which bytes may be written now and when to look again. It knows the faults
// of a real line: the module's reply latency, the line rate of 19200 baud
// (1920 bytes a second) and answers that reach the PC in several batches.
// Time is always passed in, so tests drive it with a made-up clock.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "unitsim/at_module.h"

namespace vardolin::unitsim {

struct PacingOptions {
  std::chrono::milliseconds latency{0};  // before each answer (not before the echo)
  bool line_rate = false;                // 1920 bytes a second
  bool split = false;                    // answers cut into random batches
  std::uint32_t seed = 1;
};

class OutputPacer {
 public:
  static constexpr int kBytesPerSecond = 1920;
  // With the line rate on, bytes leave in runs of at most this many.
  static constexpr std::size_t kLineRateRun = 8;
  // A split answer pauses this long at most between two batches, enough for
  // the reader on the other side to see them apart.
  static constexpr std::chrono::milliseconds kMaxSplitGap{25};

  explicit OutputPacer(PacingOptions options = {});

  // Queues what the module produced at `now`, behind whatever is still
  // queued. Echo goes out at once, as the characters arrive; answers after
  // the latency, in batches when splitting; unsolicited lines without the
  // latency, in batches when splitting.
  void AddEcho(std::string_view bytes, Clock::time_point now);
  void AddAnswer(std::string_view bytes, Clock::time_point now);
  void AddUnsolicited(std::string_view bytes, Clock::time_point now);
  // A chunk of Module::Feed().
  void Add(const Module::Chunk& chunk, Clock::time_point now);

  // The bytes that may be written at `now`; empty when nothing may go yet.
  std::string_view Ready(Clock::time_point now) const;
  // `count` bytes of Ready() were written at `now`.
  void Written(std::size_t count, Clock::time_point now);
  // When Ready() will next have something; nullopt when the queue is empty.
  std::optional<Clock::time_point> NextReady() const;

  bool empty() const { return batches_.empty(); }

 private:
  struct Batch {
    std::string bytes;
    Clock::time_point not_before;
    Clock::duration gap{0};  // at least this long after the previous batch went out
  };

  void Queue(std::string_view bytes, Clock::time_point ready, bool splittable);

  PacingOptions options_;
  std::mt19937 random_;
  std::deque<Batch> batches_;
  Clock::time_point line_free_{};  // with the line rate: when the line can take the next run
};

}  // namespace vardolin::unitsim
