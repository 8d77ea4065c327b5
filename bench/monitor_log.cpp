// The MONITOR log after many lines: the real window (offscreen), the MONITOR
// page shown, lines appended through TForm1::AppendMonitorLine as the line
// receiver appends them.
//  - Memory: at 10^3, 10^5 and 10^6 lines, the resident set
//    (/proc/self/statm) and the heap in use (mallinfo2); the growth between
//    two points divided by the lines between them is the cost of a line.
//  - Append cost: the window with 10^6 lines against a second window with
//    10^3 lines, appended to in turn, line for line, so that whatever else
//    the shared machine does falls on both alike. Timed twice: the call
//    alone, and the call followed by one turn of the event loop (layout and
//    repaint), which is how lines arrive at the line rate: each in an event
//    of its own. The same costs timed at each point on the way are printed
//    too, for the record.
//
//   bench_monitor_log [--lines N] [--samples K] [--undo-off | --compact-view]
//
// What a change in the window would bring, measured the same way (the
// product is measured without these):
//  --undo-off      the Monitor widget with its undo history switched off;
//  --compact-view  instead of the Monitor widget, CompactLogView below: the
//                  lines kept as bytes, only the rows on screen drawn.

#include <malloc.h>
#include <unistd.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "link/link_state.h"
#include "platform/serial_port.h"
#include "ui/tform1.h"

namespace vardolin::bench {
namespace {

using SteadyClock = std::chrono::steady_clock;

class SilentPort : public SerialPort {
 public:
  std::uint16_t ComNumber() const override { return 1; }
  void PutString(std::string_view) override {}
  std::uint8_t GetChar() override { return 0; }
};

class NoPause : public Pause {
 public:
  void Sleep(int) override {}
};

// Lines as the unit sends them, 20 to 40 bytes, each made different by a
// running number so that no two neighbours are the same text.
class LineMaker {
 public:
  std::string Next() {
    ++n_;
    char line[64];
    switch (n_ % 6) {
      case 0:
        std::snprintf(line, sizeof line, "+CPBR: %d,\"+4206011%05d\",145,\"MASTER1\"",
                      static_cast<int>(n_ % 100) + 1, static_cast<int>(n_ % 100000));
        break;
      case 1:
        std::snprintf(line, sizeof line, "+CSQ: %d,99 (signal check %06d)",
                      static_cast<int>(n_ % 32), static_cast<int>(n_ % 1000000));
        break;
      case 2:
        std::snprintf(line, sizeof line, "+COPS: 0,0,\"Kestrune Net\" #%06d",
                      static_cast<int>(n_ % 1000000));
        break;
      case 3:
        std::snprintf(line, sizeof line, "+CMGL: %d,\"STO UNSENT\",\"+42060%06d\",,",
                      static_cast<int>(n_ % 6) + 1, static_cast<int>(n_ % 1000000));
        break;
      case 4:
        std::snprintf(line, sizeof line, " Lift %d stopped between floors",
                      static_cast<int>(n_ % 9) + 1);
        break;
      default:
        std::snprintf(line, sizeof line, "+CSCA: \"+4206000%05d\",145",
                      static_cast<int>(n_ % 100000));
        break;
    }
    bytes_ += std::strlen(line);
    return line;
  }
  double MeanLength() const { return n_ ? static_cast<double>(bytes_) / n_ : 0; }

 private:
  long long n_ = 0;
  long long bytes_ = 0;
};

// A read-only log view that stores each line once, as its bytes, and draws
// only the rows that are on screen; appending is a copy and a scroll-bar
// update, whatever the number of lines. Long lines are cut at the right
// edge (no wrapping) in this sketch.
class CompactLogView : public QAbstractScrollArea {
 public:
  explicit CompactLogView(QWidget* parent = nullptr) : QAbstractScrollArea(parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(1);
  }
  void Append(std::string_view line) {
    bytes_.append(line);
    ends_.push_back(bytes_.size());
    QScrollBar* bar = verticalScrollBar();
    const bool at_end = bar->value() == bar->maximum();
    UpdateRange();
    if (at_end) bar->setValue(bar->maximum());
    viewport()->update();
  }
  std::size_t LineCount() const { return ends_.size(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(viewport());
    const int height = fontMetrics().height();
    const std::size_t first = static_cast<std::size_t>(verticalScrollBar()->value());
    int y = fontMetrics().ascent();
    for (std::size_t i = first; i < ends_.size() && y - height < viewport()->height(); ++i) {
      const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
      painter.drawText(
          4, y,
          QString::fromLatin1(bytes_.data() + begin, static_cast<qsizetype>(ends_[i] - begin)));
      y += height;
    }
  }
  void resizeEvent(QResizeEvent*) override { UpdateRange(); }

 private:
  int VisibleRows() const { return std::max(1, viewport()->height() / fontMetrics().height()); }
  void UpdateRange() {
    verticalScrollBar()->setPageStep(VisibleRows());
    verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(ends_.size()) - VisibleRows()));
  }

  std::string bytes_;
  std::vector<std::size_t> ends_;
};

struct Memory {
  double rss = 0;   // bytes
  double heap = 0;  // bytes in use by malloc
};

Memory MemoryNow() {
  Memory m;
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  m.rss = static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
  const struct mallinfo2 info = ::mallinfo2();
  m.heap = static_cast<double>(info.uordblks + info.hblkhd);
  return m;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}
double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()))];
}

// The window under test: TForm1 with the MONITOR page in front, or the
// sketch in the Monitor's place.
class LogWindow {
 public:
  LogWindow(bool undo_off, bool compact, bool hidden) : form_(state_, port_, pause_) {
    form_.timer()->stop();  // nothing but the log moves
    form_.PageControl1->setCurrentWidget(form_.TabSheet1);
    if (undo_off) form_.Monitor->setUndoRedoEnabled(false);
    if (compact) {
      // In the Monitor's place, with its geometry and font.
      compact_ = new CompactLogView(form_.Monitor->parentWidget());
      compact_->setGeometry(form_.Monitor->geometry());
      compact_->setFont(form_.Monitor->font());
      form_.Monitor->hide();
      compact_->show();
    }
    if (!hidden) form_.show();
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
  }
  void Append(const std::string& line) {
    if (compact_) {
      compact_->Append(line);
    } else {
      form_.AppendMonitorLine(line);
    }
    ++lines_;
  }
  long long lines() const { return lines_; }
  long long ShownLines() const {
    return compact_ ? static_cast<long long>(compact_->LineCount())
                    : form_.Monitor->document()->blockCount();
  }

 private:
  LinkState state_;
  SilentPort port_;
  NoPause pause_;
  TForm1 form_;
  CompactLogView* compact_ = nullptr;
  long long lines_ = 0;
};

// Appends lines until the window holds `count`; the screen keeps up every
// hundred lines.
void FillTo(LogWindow& window, LineMaker& maker, long long count) {
  while (window.lines() < count) {
    window.Append(maker.Next());
    if (window.lines() % 100 == 0) QApplication::processEvents();
  }
  QApplication::processEvents();
}

double MicrosecondsSince(SteadyClock::time_point t0) {
  return std::chrono::duration<double, std::micro>(SteadyClock::now() - t0).count();
}

// One append, alone or with the event-loop turn after it, in microseconds.
double TimedAppend(LogWindow& window, const std::string& line, bool with_turn) {
  const auto t0 = SteadyClock::now();
  window.Append(line);
  if (with_turn) QApplication::processEvents();
  return MicrosecondsSince(t0);
}

struct Costs {
  std::vector<double> append, turn;
};

// `samples` appends of each kind, taking turns between the windows given.
std::vector<Costs> TimeInTurn(std::vector<LogWindow*> windows, LineMaker& maker, int samples) {
  std::vector<Costs> costs(windows.size());
  for (bool with_turn : {false, true}) {
    for (int i = 0; i < samples; ++i) {
      for (std::size_t w = 0; w < windows.size(); ++w) {
        const std::string line = maker.Next();
        (with_turn ? costs[w].turn : costs[w].append)
            .push_back(TimedAppend(*windows[w], line, with_turn));
      }
    }
    QApplication::processEvents();
  }
  return costs;
}

struct Checkpoint {
  long long lines;
  Memory memory;
};

int Run(int argc, char** argv) {
  long long max_lines = 1000000;
  int samples = 2000;
  bool undo_off = false, hidden = false, compact = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--lines" && i + 1 < argc) {
      max_lines = std::stoll(argv[++i]);
    } else if (arg == "--samples" && i + 1 < argc) {
      samples = std::stoi(argv[++i]);
    } else if (arg == "--undo-off") {
      undo_off = true;
    } else if (arg == "--hidden") {
      hidden = true;
    } else if (arg == "--compact-view") {
      compact = true;
    } else {
      std::fprintf(stderr, "bench_monitor_log: unknown argument %s\n", arg.c_str());
      return 2;
    }
  }
  std::vector<long long> points;
  for (long long p : {1000LL, 100000LL, 1000000LL})
    if (p <= max_lines) points.push_back(p);
  if (points.empty() || points.back() != max_lines) points.push_back(max_lines);
  const long long small = points.front();

  LineMaker maker;
  const Memory start = MemoryNow();
  LogWindow big(undo_off, compact, hidden);
  std::vector<Checkpoint> results;
  const auto started = SteadyClock::now();
  for (long long point : points) {
    FillTo(big, maker, point);
    const Memory memory = MemoryNow();
    const long long shown = big.ShownLines();
    results.push_back({point, memory});
    // Costs on the way (these samples add 2 x 200 lines behind the point).
    const std::vector<Costs> on_the_way = TimeInTurn({&big}, maker, 200);
    std::printf(
        "%8lld lines: RSS %.1f MB, heap %.1f MB, %lld lines shown; append %.1f us, with the "
        "event-loop turn %.1f us (medians of 200); %.0f s since start\n",
        point, memory.rss / 1e6, memory.heap / 1e6, shown, Median(on_the_way[0].append),
        Median(on_the_way[0].turn),
        std::chrono::duration<double>(SteadyClock::now() - started).count());
    std::fflush(stdout);
  }
  std::printf("mean line length %.1f bytes; before the window: RSS %.1f MB, heap %.1f MB\n",
              maker.MeanLength(), start.rss / 1e6, start.heap / 1e6);
  for (std::size_t i = 1; i < results.size(); ++i) {
    const Checkpoint& a = results[i - 1];
    const Checkpoint& b = results[i];
    const double n = static_cast<double>(b.lines - a.lines);
    std::printf("  %lld -> %lld lines: %.0f B/line resident, %.0f B/line heap\n", a.lines, b.lines,
                (b.memory.rss - a.memory.rss) / n, (b.memory.heap - a.memory.heap) / n);
  }

  // The flat-cost comparison, both windows in turn.
  LogWindow fresh(undo_off, compact, hidden);
  FillTo(fresh, maker, small);
  const std::vector<Costs> costs = TimeInTurn({&big, &fresh}, maker, samples);
  const Costs& at_big = costs[0];
  const Costs& at_small = costs[1];

  std::string variant;
  if (undo_off) variant += ", undo off";
  if (compact) variant += ", compact view (sketch)";
  if (hidden) variant += ", hidden";
  if (!variant.empty()) variant = " [" + variant.substr(2) + "]";

  const auto flat_figure = [&](const char* what, const std::vector<double>& b,
                               const std::vector<double>& s) {
    const double mb = Median(b), ms = Median(s);
    // Taken in turn, the medians of a cost that does not grow at all (the
    // sketch) come out within 1 %; up to 5 % more still counts as flat.
    std::printf(
        "FIGURE|2 log|%s at %lld vs %lld lines%s|%.1f us vs %.1f us (x%.2f)|flat: x1.0 "
        "(+5 %% noise)|%s|medians of %d, in turn; p90 %.1f vs %.1f us\n",
        what, max_lines, small, variant.c_str(), mb, ms, mb / ms, mb <= ms * 1.05 ? "yes" : "NO",
        samples, Percentile(b, 0.9), Percentile(s, 0.9));
  };
  flat_figure("Append cost", at_big.append, at_small.append);
  flat_figure("Append + event-loop turn", at_big.turn, at_small.turn);

  const Checkpoint& first = results.front();
  const Checkpoint& last = results.back();
  const double lines_between = static_cast<double>(last.lines - first.lines);
  const double rss_per_line = (last.memory.rss - first.memory.rss) / lines_between;
  const double heap_per_line = (last.memory.heap - first.memory.heap) / lines_between;
  std::printf(
      "FIGURE|2 log|Memory per line, %lld to %lld lines%s|%.0f B resident (heap %.0f B)|"
      "<= 300 B|%s|RSS %.0f MB at %lld lines; mean line %.1f B\n",
      first.lines, last.lines, variant.c_str(), rss_per_line, heap_per_line,
      rss_per_line <= 300 ? "yes" : "NO", last.memory.rss / 1e6, last.lines, maker.MeanLength());
  return 0;
}

}  // namespace
}  // namespace vardolin::bench

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return vardolin::bench::Run(argc, argv);
}
