#pragma once
// What the technician sees while the units run, and what the foreman reads
// from across the room at a station.
//
// On a terminal: a table redrawn in place that never grows beyond the
// screen: a title, the counts, the last message, and one line per unit,
// each cut to the width so that none wraps. A unit that ended shows its
// verdict in a coloured block (PASS, FAIL, STOP); at a station the whole
// line is the block. When the units do not all fit, the failed and
// interrupted ones stay (the summary names any that did not fit), then the
// running ones, then the passed ones, newest first. A change of the
// terminal's size clears the screen and draws the table anew.
//
// Not on a terminal (a pipe, a log file): one plain line per step of each
// unit, and one when it ends.

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/console.h"
#include "provision/unit_record.h"

namespace vardolin::provision {

class ProgressView {
 public:
  using Clock = std::chrono::steady_clock;

  struct Style {
    bool terminal = false;  // redraw a table in place
    bool colour = false;    // verdicts in colour (terminal only)
    bool station = false;   // units come and go; verdicts as full-width blocks
  };

  ProgressView(std::FILE* out, Style style);

  // The first line of the table (terminal), or a plain line (elsewhere).
  void SetTitle(const std::string& title);
  // A unit is listed, waiting; its number (from 1) is its place in the
  // order added. `label`: "COM3 (/dev/pts/5) A17".
  int Add(std::string label);
  void Started(int unit, Clock::time_point now);
  void Progress(const UnitProgress& progress, Clock::time_point now);
  void Finished(const UnitRecord& record, Clock::time_point now);
  // A message of the run as a whole ("Stopping (Ctrl+C): ..."): the table's
  // message line, or a plain line.
  void Say(const std::string& text);

  // Terminal: draws the table again when something changed, a running
  // unit's time moved on, or the size changed; the caller calls it a few
  // times a second with the terminal's size now.
  void Redraw(Clock::time_point now, TerminalSize size);
  // The lines the table has at this size, without colour.
  std::vector<std::string> Frame(Clock::time_point now, TerminalSize size) const;
  // The text of a unit's line as shown now (without cutting or colour).
  std::string LineOf(int unit, Clock::time_point now) const;

  bool terminal() const { return style_.terminal; }

 private:
  enum class State { kWaiting, kRunning, kEnded };
  struct Unit {
    std::string label;
    State state = State::kWaiting;
    Clock::time_point started{};
    Clock::time_point ended{};
    UnitProgress progress;
    UnitOutcome outcome = UnitOutcome::kVerified;
    std::string end_text;
    int order = 0;  // when it ended, for "newest first"
  };
  // One line of the table: its text and the verdict it is coloured by.
  struct Row {
    std::string text;
    const Unit* unit = nullptr;
  };
  std::vector<Row> Rows(Clock::time_point now, TerminalSize size) const;
  std::string Decorate(const Row& row, int columns) const;
  void Plain(const std::string& text);
  Unit& At(int unit);

  std::FILE* out_;
  Style style_;
  std::string title_;
  std::string message_;
  std::vector<Unit> units_;
  std::size_t label_width_ = 0;
  int ended_ = 0;
  bool drawn_ = false;
  TerminalSize drawn_size_{};
  std::vector<std::string> last_drawn_;
};

// "12.3 s".
std::string ElapsedText(std::chrono::steady_clock::duration elapsed);

// The verdict word of an outcome: "PASS", "FAIL", "STOP".
std::string_view VerdictWord(UnitOutcome outcome);

// The end of a run or a shift: the counts, then one line for every unit
// that failed or was interrupted ("FAIL unit 2 COM3 (/dev/pts/4) A17:
// MASTER3 refused: ERROR"), in unit order.
std::vector<std::string> SummaryLines(const std::vector<UnitRecord>& records,
                                      const std::vector<std::string>& labels);

// `text` cut to at most `columns` characters (UTF-8 sequences counted as one).
std::string FitColumns(const std::string& text, std::size_t columns);

}  // namespace vardolin::provision
