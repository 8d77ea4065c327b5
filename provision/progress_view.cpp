#include "provision/progress_view.h"

#include <algorithm>
#include <ctime>

namespace vardolin::provision {

namespace {

// The colours of a verdict: white on green, white on red, black on yellow.
const char* ColourOf(UnitOutcome outcome) {
  switch (outcome) {
    case UnitOutcome::kVerified:
      return "\x1b[1;97;42m";
    case UnitOutcome::kFailed:
      return "\x1b[1;97;41m";
    case UnitOutcome::kInterrupted:
      return "\x1b[1;30;43m";
  }
  return "";
}
constexpr const char* kPlainColour = "\x1b[0m";

bool IsContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::size_t Columns(const std::string& text) {
  std::size_t count = 0;
  for (char c : text) count += IsContinuation(c) ? 0 : 1;
  return count;
}

std::string Padded(std::string text, std::size_t width) {
  const std::size_t have = Columns(text);
  if (have < width) text.append(width - have, ' ');
  return text;
}

}  // namespace

std::string ElapsedText(std::chrono::steady_clock::duration elapsed) {
  // Tenths are cut off, not rounded: 12390 ms gives 123 tenths, shown as "12.3 s".
  const auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 100;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

std::string_view VerdictWord(UnitOutcome outcome) {
  switch (outcome) {
    case UnitOutcome::kVerified:
      return "PASS";
    case UnitOutcome::kFailed:
      return "FAIL";
    case UnitOutcome::kInterrupted:
      return "STOP";
  }
  return "";
}

std::string FitColumns(const std::string& text, std::size_t columns) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsContinuation(text[i])) continue;
    if (count == columns) return text.substr(0, i);
    ++count;
  }
  return text;
}

std::vector<std::string> SummaryLines(const std::vector<UnitRecord>& records,
                                      const std::vector<std::string>& labels) {
  std::size_t verified = 0, failed = 0, interrupted = 0;
  for (const UnitRecord& record : records) {
    switch (record.outcome) {
      case UnitOutcome::kVerified:
        ++verified;
        break;
      case UnitOutcome::kFailed:
        ++failed;
        break;
      case UnitOutcome::kInterrupted:
        ++interrupted;
        break;
    }
  }
  std::vector<std::string> lines = {
      std::to_string(records.size()) + (records.size() == 1 ? " unit: " : " units: ") +
      std::to_string(verified) + " verified, " + std::to_string(failed) + " failed, " +
      std::to_string(interrupted) + " interrupted."};
  for (std::size_t i = 0; i < records.size(); ++i) {
    const UnitRecord& record = records[i];
    if (record.outcome == UnitOutcome::kVerified) continue;
    std::string line = std::string(VerdictWord(record.outcome)) + " unit " +
                       std::to_string(record.unit) + " " +
                       (i < labels.size() ? labels[i] : record.port);
    line += ": " +
            (record.reason.empty() ? std::string(UnitOutcomeName(record.outcome)) : record.reason);
    lines.push_back(std::move(line));
  }
  return lines;
}

ProgressView::ProgressView(std::FILE* out, Style style) : out_(out), style_(style) {
  if (!style_.terminal) style_.colour = false;
}

void ProgressView::SetTitle(const std::string& title) {
  title_ = title;
  if (!style_.terminal) {
    std::fprintf(out_, "%s\n", title.c_str());
    std::fflush(out_);
  }
}

int ProgressView::Add(std::string label) {
  Unit unit;
  label_width_ = std::min<std::size_t>(std::max(label_width_, Columns(label)), 48);
  unit.label = std::move(label);
  units_.push_back(std::move(unit));
  return static_cast<int>(units_.size());
}

ProgressView::Unit& ProgressView::At(int unit) {
  // Units count from 1. Unit 0 throws as well, because -1 becomes a huge index that at() refuses.
  return units_.at(static_cast<std::size_t>(unit - 1));
}

void ProgressView::Plain(const std::string& text) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#if defined(_WIN32)
  ::localtime_s(&local, &now);
#else
  ::localtime_r(&now, &local);
#endif
  char stamp[16];
  std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
  std::fprintf(out_, "%s %s\n", stamp, text.c_str());
  std::fflush(out_);
}

void ProgressView::Started(int unit, Clock::time_point now) {
  Unit& u = At(unit);
  if (u.state != State::kWaiting) return;
  u.state = State::kRunning;
  u.started = now;
}

void ProgressView::Progress(const UnitProgress& progress, Clock::time_point now) {
  Unit& u = At(progress.unit);
  if (u.state == State::kEnded) return;
  if (u.state == State::kWaiting) Started(progress.unit, now);
  const bool new_step = progress.step != u.progress.step;
  u.progress = progress;
  if (!style_.terminal && new_step) {
    Plain(u.label + ": step " + std::to_string(progress.step) + " of " +
          std::to_string(progress.steps) + ", " + progress.step_name);
  }
}

void ProgressView::Finished(const UnitRecord& record, Clock::time_point now) {
  Unit& u = At(record.unit);
  if (u.state == State::kWaiting) u.started = now;
  u.state = State::kEnded;
  u.ended = now;
  u.outcome = record.outcome;
  u.order = ++ended_;
  u.end_text = std::string(UnitOutcomeName(record.outcome));
  if (!record.reason.empty()) u.end_text += ": " + record.reason;
  if (!style_.terminal) {
    Plain(std::string(VerdictWord(record.outcome)) + " " + u.label + ": " + u.end_text + " (" +
          ElapsedText(u.ended - u.started) + ")");
  }
}

void ProgressView::Say(const std::string& text) {
  message_ = text;
  if (!style_.terminal) Plain(text);
}

std::string ProgressView::LineOf(int unit, Clock::time_point now) const {
  const Unit& u = units_.at(static_cast<std::size_t>(unit - 1));
  std::string line;
  switch (u.state) {
    case State::kWaiting:
      line = "      ";
      break;
    case State::kRunning:
      line = " ...  ";
      break;
    case State::kEnded:
      line = " " + std::string(VerdictWord(u.outcome)) + " ";
      break;
  }
  line += Padded(u.label, label_width_) + "  ";
  switch (u.state) {
    case State::kWaiting:
      line += "waiting";
      break;
    case State::kRunning:
      if (u.progress.steps == 0) {
        line += "starting  " + ElapsedText(now - u.started);
        break;
      }
      line += "step " + std::to_string(u.progress.step) + " of " +
              std::to_string(u.progress.steps) + "  " + ElapsedText(now - u.started) + "  " +
              u.progress.step_name;
      if (!u.progress.doing.empty()) line += ": " + u.progress.doing;
      break;
    case State::kEnded:
      line += ElapsedText(u.ended - u.started) + "  " + u.end_text;
      break;
  }
  return line;
}

std::vector<ProgressView::Row> ProgressView::Rows(Clock::time_point now, TerminalSize size) const {
  std::size_t verified = 0, failed = 0, interrupted = 0, running = 0, waiting = 0;
  for (const Unit& u : units_) {
    if (u.state == State::kWaiting) ++waiting;
    if (u.state == State::kRunning) ++running;
    if (u.state != State::kEnded) continue;
    if (u.outcome == UnitOutcome::kVerified) ++verified;
    if (u.outcome == UnitOutcome::kFailed) ++failed;
    if (u.outcome == UnitOutcome::kInterrupted) ++interrupted;
  }
  std::vector<Row> rows;
  if (!title_.empty()) rows.push_back({title_, nullptr});
  rows.push_back({std::to_string(verified) + " verified, " + std::to_string(failed) + " failed, " +
                      std::to_string(interrupted) + " interrupted, " + std::to_string(running) +
                      " running" +
                      (waiting > 0 ? ", " + std::to_string(waiting) + " waiting" : std::string()),
                  nullptr});
  if (!message_.empty()) rows.push_back({message_, nullptr});
  // The last row of the screen stays free for the cursor.
  const std::size_t room = size.rows > 1 ? static_cast<std::size_t>(size.rows - 1) : 1;
  const std::size_t budget = room > rows.size() ? room - rows.size() : 0;
  auto unit_row = [&](std::size_t i) {
    return Row{LineOf(static_cast<int>(i + 1), now), &units_[i]};
  };
  if (!style_.station && units_.size() <= budget) {
    for (std::size_t i = 0; i < units_.size(); ++i) rows.push_back(unit_row(i));
    return rows;
  }
  std::vector<std::size_t> problems, active, passed;
  for (std::size_t i = 0; i < units_.size(); ++i) {
    const Unit& u = units_[i];
    if (u.state == State::kRunning) active.push_back(i);
    if (u.state == State::kEnded && u.outcome != UnitOutcome::kVerified) problems.push_back(i);
    if (u.state == State::kEnded && u.outcome == UnitOutcome::kVerified) passed.push_back(i);
  }
  const auto newest_first = [&](std::size_t a, std::size_t b) {
    return units_[a].order > units_[b].order;
  };
  std::sort(passed.begin(), passed.end(), newest_first);
  if (style_.station) std::sort(problems.begin(), problems.end(), newest_first);
  std::size_t left = budget;
  // Each list takes what it can of the room left, with a line for the rest
  // when some do not fit.
  // (Passed units need no such line: the counts above say how many.)
  auto take = [&](const std::vector<std::size_t>& list, const std::string& more) {
    if (list.empty() || left == 0) return;
    const std::size_t shown =
        list.size() <= left || more.empty() ? std::min(list.size(), left) : left - 1;
    for (std::size_t k = 0; k < shown; ++k) rows.push_back(unit_row(list[k]));
    left -= shown;
    if (shown < list.size() && !more.empty()) {
      rows.push_back(
          {"      and " + std::to_string(list.size() - shown) + " more " + more, nullptr});
      left -= 1;
    }
  };
  if (style_.station) {
    take(active, "running");
    take(problems, "failed or interrupted (the summary names them)");
  } else {
    take(problems, "failed or interrupted (the summary names them)");
    take(active, "running");
  }
  take(passed, {});
  return rows;
}

std::vector<std::string> ProgressView::Frame(Clock::time_point now, TerminalSize size) const {
  const std::size_t width = size.columns > 1 ? static_cast<std::size_t>(size.columns - 1) : 1;
  std::vector<std::string> lines;
  for (const Row& row : Rows(now, size)) lines.push_back(FitColumns(row.text, width));
  return lines;
}

std::string ProgressView::Decorate(const Row& row, int columns) const {
  const std::size_t width = columns > 1 ? static_cast<std::size_t>(columns - 1) : 1;
  std::string text = FitColumns(row.text, width);
  if (!style_.colour || !row.unit || row.unit->state != State::kEnded) return text;
  const char* colour = ColourOf(row.unit->outcome);
  if (style_.station) return colour + Padded(text, width) + kPlainColour;
  // The verdict word and the blanks around it: the first six characters.
  return colour + text.substr(0, 6) + kPlainColour + text.substr(6);
}

void ProgressView::Redraw(Clock::time_point now, TerminalSize size) {
  if (!style_.terminal) return;
  if (size.columns < 20) size.columns = 20;
  if (size.rows < 3) size.rows = 3;
  const std::vector<Row> rows = Rows(now, size);
  std::vector<std::string> lines;
  for (const Row& row : rows) lines.push_back(Decorate(row, size.columns));
  const bool resized =
      drawn_ && (size.columns != drawn_size_.columns || size.rows != drawn_size_.rows);
  if (drawn_ && !resized && lines == last_drawn_) return;
  std::string out;
  if (resized) {
    // Lines drawn for the old width may have wrapped or moved: start over
    // from the top of a cleared screen.
    out += "\x1b[H\x1b[2J";
  } else if (drawn_ && !last_drawn_.empty()) {
    out += "\r\x1b[" + std::to_string(last_drawn_.size()) + "A";
  }
  for (const std::string& line : lines) out += "\r\x1b[2K" + line + "\n";
  // Rows of a longer table drawn before.
  out += "\x1b[J";
  std::fwrite(out.data(), 1, out.size(), out_);
  std::fflush(out_);
  last_drawn_ = std::move(lines);
  drawn_size_ = size;
  drawn_ = true;
}

}  // namespace vardolin::provision
