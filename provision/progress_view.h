#pragma once
// What the technician sees while the units run.
//
// On a terminal: one line per unit, redrawn in place (the cursor goes back
// up over the block and each line is cleared and written again): the unit,
// step k of n, what it does, and the time since it started. Lines are cut to
// the terminal's width so that none wraps. Not on a terminal (a pipe, a log
// file): one plain line per step of each unit, and one when it ends.

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "provision/unit_record.h"

namespace vardolin::provision {

class ProgressView {
 public:
  using Clock = std::chrono::steady_clock;

  // `labels`: one per unit, in order ("COM3 (/dev/pts/5)"). `columns`: the
  // terminal's width (terminal mode).
  ProgressView(std::FILE* out, bool terminal, std::vector<std::string> labels, int columns);

  void Started(int unit, Clock::time_point now);
  void Progress(const UnitProgress& progress, Clock::time_point now);
  void Finished(const UnitRecord& record, Clock::time_point now);
  void Stopping(const std::string& why);
  // Terminal mode: draws the block again when something changed or a
  // running unit's elapsed time moved on; the caller calls it a few times a
  // second.
  void Redraw(Clock::time_point now);
  // The text of a unit's line as shown now (without cutting).
  std::string LineOf(int unit, Clock::time_point now) const;

  bool terminal() const { return terminal_; }

 private:
  struct Unit {
    std::string label;
    enum class State { kWaiting, kRunning, kEnded } state = State::kWaiting;
    Clock::time_point started{};
    Clock::time_point ended{};
    UnitProgress progress;
    std::string end_text;
  };
  void Plain(const std::string& text);
  Unit& At(int unit);

  std::FILE* out_;
  bool terminal_;
  int columns_;
  std::vector<Unit> units_;
  std::size_t label_width_ = 0;
  bool drawn_ = false;
  bool changed_ = true;
  std::string stopping_;
  std::vector<std::string> last_drawn_;
};

// "12.3 s".
std::string ElapsedText(std::chrono::steady_clock::duration elapsed);

}  // namespace vardolin::provision
