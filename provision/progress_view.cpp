/*
 * Holds what is known of each unit and shows it in one of two ways, fixed by terminal_ at
 * construction. Progress, Finished and Stopping update that state and, without a terminal, print a
 * stamped line at once through Plain; on a terminal nothing appears until the caller's next
 * Redraw, which builds the whole block from LineOf. There is no lock, so the calls must come from
 * one thread.
 */
#include "provision/progress_view.h"

#include <algorithm>
#include <ctime>

namespace vardolin::provision {

std::string ElapsedText(std::chrono::steady_clock::duration elapsed) {
  // Tenths are cut off, not rounded: 12390 ms gives 123 tenths, shown as "12.3 s".
  const auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 100;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

ProgressView::ProgressView(std::FILE* out, bool terminal, std::vector<std::string> labels,
                           int columns)
    : out_(out), terminal_(terminal), columns_(std::max(columns, 20)) {
  for (std::string& label : labels) {
    label_width_ = std::max(label_width_, label.size());
    Unit unit;
    unit.label = std::move(label);
    units_.push_back(std::move(unit));
  }
  // Labels are padded to a common width of at most 40, so one very long label does not push every
  // other line to the right. LineOf leaves the long one whole.
  label_width_ = std::min<std::size_t>(label_width_, 40);
}

ProgressView::Unit& ProgressView::At(int unit) {
  // Units count from 1. Unit 0 throws as well, because -1 becomes a huge index that at() refuses.
  return units_.at(static_cast<std::size_t>(unit - 1));
}

void ProgressView::Plain(const std::string& text) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char stamp[16];
  std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
  std::fprintf(out_, "%s %s\n", stamp, text.c_str());
  std::fflush(out_);
}

void ProgressView::Started(int unit, Clock::time_point now) {
  Unit& u = At(unit);
  u.state = Unit::State::kRunning;
  u.started = now;
  changed_ = true;
}

void ProgressView::Progress(const UnitProgress& progress, Clock::time_point now) {
  Unit& u = At(progress.unit);
  // A late report must not set an ended unit running again.
  if (u.state == Unit::State::kEnded) return;
  if (u.state == Unit::State::kWaiting) Started(progress.unit, now);
  // Has to be compared before u.progress is overwritten, or no step would ever look new and the
  // plain output would lose its step lines.
  const bool new_step = progress.step != u.progress.step;
  u.progress = progress;
  changed_ = true;
  if (!terminal_ && new_step) {
    Plain(u.label + ": step " + std::to_string(progress.step) + " of " +
          std::to_string(progress.steps) + ", " + progress.step_name);
  }
}

void ProgressView::Finished(const UnitRecord& record, Clock::time_point now) {
  Unit& u = At(record.unit);
  // A unit stopped before its turn never started; setting the start to now makes its time 0.0 s.
  if (u.state == Unit::State::kWaiting) u.started = now;
  u.state = Unit::State::kEnded;
  u.ended = now;
  u.end_text = std::string(UnitOutcomeName(record.outcome));
  if (!record.reason.empty()) u.end_text += ": " + record.reason;
  changed_ = true;
  if (!terminal_) {
    Plain(u.label + ": " + u.end_text + " (" + ElapsedText(u.ended - u.started) + ")");
  }
}

void ProgressView::Stopping(const std::string& why) {
  stopping_ = "Stopping (" + why +
              "): each unit ends at its next point where no command waits for an answer.";
  changed_ = true;
  if (!terminal_) Plain(stopping_);
}

std::string ProgressView::LineOf(int unit, Clock::time_point now) const {
  const Unit& u = units_.at(static_cast<std::size_t>(unit - 1));
  std::string line = u.label;
  line.resize(std::max(line.size(), label_width_), ' ');
  line += "  ";
  switch (u.state) {
    case Unit::State::kWaiting: line += "waiting"; break;
    case Unit::State::kRunning:
      if (u.progress.steps == 0) {
        line += "starting  " + ElapsedText(now - u.started);
        break;
      }
      line += "step " + std::to_string(u.progress.step) + " of " +
              std::to_string(u.progress.steps) + "  " + ElapsedText(now - u.started) + "  " +
              u.progress.step_name;
      if (!u.progress.doing.empty()) line += ": " + u.progress.doing;
      break;
    case Unit::State::kEnded:
      line += ElapsedText(u.ended - u.started) + "  " + u.end_text;
      break;
  }
  return line;
}

void ProgressView::Redraw(Clock::time_point now) {
  if (!terminal_) return;
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < units_.size(); ++i) {
    std::string line = LineOf(static_cast<int>(i + 1), now);
    // A wrapped line would take two rows and make the cursor move below fall short. At 80 columns
    // a line is cut to 79 characters, which leaves the last column free.
    if (line.size() >= static_cast<std::size_t>(columns_)) {
      line.resize(static_cast<std::size_t>(columns_) - 1);
    }
    lines.push_back(std::move(line));
  }
  if (!stopping_.empty()) lines.push_back(stopping_.substr(0, static_cast<std::size_t>(columns_) - 1));
  if (drawn_ && lines == last_drawn_) return;
  std::string out;
  // Moves the cursor up by the height of the previous block, not the new one: when the stopping
  // line joins, the block grows by one and that line lands on a fresh row. Other output to out_
  // between two redraws would upset this count.
  if (drawn_ && !last_drawn_.empty()) {
    out += "\x1b[" + std::to_string(last_drawn_.size()) + "A";
  }
  for (const std::string& line : lines) out += "\r\x1b[2K" + line + "\n";
  // The block goes out in one write, so that a half-drawn state is less likely to be seen.
  std::fwrite(out.data(), 1, out.size(), out_);
  std::fflush(out_);
  last_drawn_ = std::move(lines);
  drawn_ = true;
  changed_ = false;
}

}  // namespace vardolin::provision
