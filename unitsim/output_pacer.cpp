/*
 * Keeps output in a queue of batches, each with an earliest time to leave. The Add methods feed
 * Queue, which cuts answers when splitting is on. The caller then asks Ready for bytes, writes
 * them and reports the count to Written, which alone removes bytes and sets the times for what
 * follows; NextReady tells how long to sleep.
 */
#include "unitsim/output_pacer.h"

#include <algorithm>

namespace vardolin::unitsim {

OutputPacer::OutputPacer(PacingOptions options) : options_(options), random_(options.seed) {}

void OutputPacer::AddEcho(std::string_view bytes, Clock::time_point now) {
  Queue(bytes, now, false);
}

void OutputPacer::AddAnswer(std::string_view bytes, Clock::time_point now) {
  Queue(bytes, now + options_.latency, true);
}

void OutputPacer::AddUnsolicited(std::string_view bytes, Clock::time_point now) {
  Queue(bytes, now, true);
}

void OutputPacer::Add(const Module::Chunk& chunk, Clock::time_point now) {
  if (chunk.kind == Module::ChunkKind::kEcho) {
    AddEcho(chunk.bytes, now);
  } else {
    AddAnswer(chunk.bytes, now);
  }
}

void OutputPacer::Queue(std::string_view bytes, Clock::time_point ready, bool splittable) {
  if (bytes.empty()) return;
  if (!splittable || !options_.split) {
    batches_.push_back({std::string(bytes), ready, Clock::duration{0}});
    return;
  }
  // Cut at random points; each batch after the first waits a random gap
  // behind the one before it.
  std::uniform_int_distribution<std::size_t> length(1, 12);
  std::uniform_int_distribution<int> gap_ms(1, static_cast<int>(kMaxSplitGap.count()));
  bool first = true;
  while (!bytes.empty()) {
    // At least one byte is taken each time, so the loop ends; the last batch is whatever remains.
    const std::size_t n = std::min(length(random_), bytes.size());
    Batch batch{std::string(bytes.substr(0, n)), ready, Clock::duration{0}};
    if (!first) batch.gap = std::chrono::milliseconds(gap_ms(random_));
    batches_.push_back(std::move(batch));
    bytes.remove_prefix(n);
    first = false;
  }
}

// The view points into the front batch, so it must not be used after Written, which erases from
// that batch.
std::string_view OutputPacer::Ready(Clock::time_point now) const {
  if (batches_.empty()) return {};
  const Batch& front = batches_.front();
  if (now < front.not_before) return {};
  std::string_view bytes = front.bytes;
  if (options_.line_rate) {
    if (now < line_free_) return {};
    bytes = bytes.substr(0, kLineRateRun);
  }
  return bytes;
}

void OutputPacer::Written(std::size_t count, Clock::time_point now) {
  if (batches_.empty() || count == 0) return;
  Batch& front = batches_.front();
  count = std::min(count, front.bytes.size());
  front.bytes.erase(0, count);
  if (options_.line_rate) {
    // Each byte occupies the line for 1/1920 s.
    const auto busy = std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(
        1'000'000'000LL * static_cast<long long>(count) / kBytesPerSecond));
    // Counted from when the run could start, not from when the poll woke:
    // waking late must not slow the line below its rate.
    line_free_ = std::max(line_free_, front.not_before) + busy;
  }
  if (!front.bytes.empty()) return;
  batches_.pop_front();
  if (!batches_.empty()) {
    Batch& next = batches_.front();
    // The gap can be applied only now, when the batch before it has fully left. Finished at 110 ms
    // with a gap of 7, the next batch waits until 117 ms, or longer if its own time is later.
    next.not_before = std::max(next.not_before, now + next.gap);
  }
}

std::optional<Clock::time_point> OutputPacer::NextReady() const {
  if (batches_.empty()) return std::nullopt;
  Clock::time_point at = batches_.front().not_before;
  if (options_.line_rate) at = std::max(at, line_free_);
  return at;
}

}  // namespace vardolin::unitsim
