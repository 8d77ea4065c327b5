// The MONITOR log after many lines: the real window (offscreen), the MONITOR
// page shown, lines appended through TForm1::AppendMonitorLine as the line
// receiver appends them, and every fifth entry a command through
// TForm1::AppendSentCommand as the paced sender logs it (entries of 26 to 39
// bytes, 33 on average; each kept with its time and direction).
//  - Memory: at 10^3, 10^5 and 10^6 entries, the resident set
//    (/proc/self/statm) and the heap in use (mallinfo2); the growth between
//    two points divided by the entries between them is the cost of one.
//  - Append cost: the window with 10^6 entries against a second window with
//    10^3, appended to in turn, line for line, so that whatever else the
//    shared machine does falls on both alike. Timed twice: the call alone,
//    and the call followed by one turn of the event loop, which is how lines
//    arrive at the line rate: each in an event of its own (the view draws
//    in frames of its own, at most every MonitorView::kFrameMs, so a turn
//    seldom draws).
//  - Painting: the 10^6-entry window while lines arrive at 1,000 a second,
//    every 16 ms the lines due appended, the view brought up to now
//    (MonitorView::Flush) and its whole page painted at once
//    (QWidget::repaint), the rows laid out before reused; with the default
//    rows, and with times and sent commands shown.
//  - Save: the whole log written to a file as "Save log as…" writes it.
//  - Find: a text that no line holds, so every line is searched.
//
//   bench_monitor_log [--lines N] [--samples K] [--paint-seconds S] [--hidden]

#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/figures.h"
#include "bench/offscreen.h"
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

// Lines as the unit sends them, 26 to 39 bytes, each made different by a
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

// The window under test: TForm1 with the MONITOR page in front.
class LogWindow {
 public:
  explicit LogWindow(bool hidden) : form_(state_, port_, pause_) {
    form_.timer()->stop();  // nothing but the log moves
    form_.PageControl1->setCurrentWidget(form_.TabSheet1);
    if (!hidden) form_.show();
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
  }
  // One entry: every fifth a command sent, the others lines received.
  void Append(const std::string& line) {
    if (entries_ % 5 == 4) {
      form_.AppendSentCommand(line + "\r\n");
    } else {
      form_.AppendMonitorLine(line);
    }
    ++entries_;
  }
  long long entries() const { return entries_; }
  MonitorView& monitor() { return *form_.Monitor; }

 private:
  LinkState state_;
  SilentPort port_;
  NoPause pause_;
  TForm1 form_;
  long long entries_ = 0;
};

// Appends entries until the window holds `count`; the screen keeps up every
// hundred.
void FillTo(LogWindow& window, LineMaker& maker, long long count) {
  while (window.entries() < count) {
    window.Append(maker.Next());
    if (window.entries() % 100 == 0) QApplication::processEvents();
  }
  QApplication::processEvents();
}

double MicrosecondsSince(SteadyClock::time_point t0) {
  return std::chrono::duration<double, std::micro>(SteadyClock::now() - t0).count();
}
double MillisecondsSince(SteadyClock::time_point t0) {
  return std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count();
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

double ThreadCpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Frames {
  std::vector<double> wall;  // ms
  std::vector<double> cpu;   // ms of this thread's CPU time
};

// Frames of the growing log: every 16 ms the lines due at 1,000 a second are
// appended and the page painted; returns each frame's paint in ms, on the
// clock and in CPU time (which leaves out the time that the other programs
// of the shared machine held the core).
Frames PaintWhileGrowing(LogWindow& window, LineMaker& maker, double seconds) {
  Frames frames;
  const auto start = SteadyClock::now();
  long long appended = 0;
  QWidget* viewport = window.monitor().viewport();
  viewport->repaint();  // the glyphs of the rows as now shown, once
  while (MillisecondsSince(start) < seconds * 1000) {
    const auto due = static_cast<long long>(MillisecondsSince(start));  // one a millisecond
    for (; appended < due; ++appended) window.Append(maker.Next());
    const auto t0 = SteadyClock::now();
    const double cpu0 = ThreadCpuMs();
    window.monitor().Flush();
    viewport->repaint();
    frames.cpu.push_back(ThreadCpuMs() - cpu0);
    frames.wall.push_back(MillisecondsSince(t0));
    QApplication::processEvents();
    const auto next =
        start + std::chrono::milliseconds(16 * static_cast<long long>(frames.wall.size()));
    std::this_thread::sleep_until(next);
  }
  return frames;
}

struct Checkpoint {
  long long entries;
  Memory memory;
};

int Run(int argc, char** argv) {
  long long max_lines = 1000000;
  int samples = 2000;
  double paint_seconds = 3;
  bool hidden = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--lines" && i + 1 < argc) {
      max_lines = std::stoll(argv[++i]);
    } else if (arg == "--samples" && i + 1 < argc) {
      samples = std::stoi(argv[++i]);
    } else if (arg == "--paint-seconds" && i + 1 < argc) {
      paint_seconds = std::stod(argv[++i]);
    } else if (arg == "--hidden") {
      hidden = true;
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
  LogWindow big(hidden);
  std::vector<Checkpoint> results;
  const auto started = SteadyClock::now();
  for (long long point : points) {
    FillTo(big, maker, point);
    const Memory memory = MemoryNow();
    results.push_back({point, memory});
    // Costs on the way (these samples add 2 x 200 entries behind the point).
    const std::vector<Costs> on_the_way = TimeInTurn({&big}, maker, 200);
    std::printf(
        "%8lld entries: RSS %.1f MB, heap %.1f MB, %zu rows shown; append %.2f us, with the "
        "event-loop turn %.1f us (medians of 200); %.0f s since start\n",
        point, memory.rss / 1e6, memory.heap / 1e6, big.monitor().RowCount(),
        Median(on_the_way[0].append), Median(on_the_way[0].turn),
        std::chrono::duration<double>(SteadyClock::now() - started).count());
    std::fflush(stdout);
  }
  std::printf("mean entry length %.1f bytes; before the window: RSS %.1f MB, heap %.1f MB\n",
              maker.MeanLength(), start.rss / 1e6, start.heap / 1e6);
  for (std::size_t i = 1; i < results.size(); ++i) {
    const Checkpoint& a = results[i - 1];
    const Checkpoint& b = results[i];
    const double n = static_cast<double>(b.entries - a.entries);
    std::printf("  %lld -> %lld entries: %.1f B/entry resident, %.1f B/entry heap\n", a.entries,
                b.entries, (b.memory.rss - a.memory.rss) / n, (b.memory.heap - a.memory.heap) / n);
  }
  const Checkpoint& first = results.front();
  const Checkpoint& last = results.back();
  const double lines_between = static_cast<double>(last.entries - first.entries);
  const double rss_per_line = (last.memory.rss - first.memory.rss) / lines_between;
  const double heap_per_line = (last.memory.heap - first.memory.heap) / lines_between;
  const std::string variant = hidden ? " [hidden]" : "";

  // The flat-cost comparison, both windows in turn.
  LogWindow fresh(hidden);
  FillTo(fresh, maker, small);
  const std::vector<Costs> costs = TimeInTurn({&big, &fresh}, maker, samples);
  const auto flat_figure = [&](const char* what, const std::vector<double>& b,
                               const std::vector<double>& s) {
    const double mb = Median(b), ms = Median(s);
    std::printf(
        "FIGURE|2 log|%s at %lld vs %lld entries%s|%.2f us vs %.2f us (x%.2f)|<= x1.05|%s|"
        "medians of %d, in turn; p90 %.2f vs %.2f us\n",
        what, max_lines, small, variant.c_str(), mb, ms, mb / ms, mb <= ms * 1.05 ? "yes" : "NO",
        samples, Percentile(b, 0.9), Percentile(s, 0.9));
  };
  flat_figure("Append cost", costs[0].append, costs[1].append);
  flat_figure("Append + event-loop turn", costs[0].turn, costs[1].turn);
  std::printf(
      "FIGURE|2 log|Memory per entry, %lld to %lld entries (33 B of text, time, direction)%s|"
      "%.1f B resident (heap %.1f B)|<= 64 B|%s|RSS %.0f MB at %lld entries; mean entry %.1f B\n",
      first.entries, last.entries, variant.c_str(), rss_per_line, heap_per_line,
      rss_per_line <= 64 ? "yes" : "NO", last.memory.rss / 1e6, last.entries, maker.MeanLength());
  std::fflush(stdout);

  // Painting while the log grows at 1,000 lines a second.
  MonitorView& monitor = big.monitor();
  for (const bool all : {false, true}) {
    monitor.SetShowTimes(all);
    monitor.SetShowSent(all);
    monitor.verticalScrollBar()->setValue(monitor.verticalScrollBar()->maximum());
    const Frames frames = PaintWhileGrowing(big, maker, paint_seconds);
    std::printf(
        "FIGURE|2 log|Paint a page of %.2g entries growing at 1,000 lines/s (%s)%s|%.2f ms "
        "CPU per frame, p99 %.2f ms|<= 8 ms|%s|%zu frames; on the clock median %.2f, p99 %.2f, "
        "max %.2f ms\n",
        static_cast<double>(big.entries()), all ? "times and sent shown" : "default rows",
        variant.c_str(), Median(frames.cpu), Percentile(frames.cpu, 0.99),
        Percentile(frames.cpu, 0.99) <= 8 ? "yes" : "NO", frames.cpu.size(), Median(frames.wall),
        Percentile(frames.wall, 0.99), Max(frames.wall));
    std::fflush(stdout);
  }

  // Save and Find over the whole log.
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("log.txt"));
  for (const bool all : {false, true}) {
    monitor.SetShowTimes(all);
    monitor.SetShowSent(all);
    std::vector<double> saves;
    for (int i = 0; i < 3; ++i) {
      const auto t0 = SteadyClock::now();
      monitor.SaveTo(path);
      saves.push_back(MillisecondsSince(t0));
    }
    const double size_mb = static_cast<double>(QFileInfo(path).size()) / 1e6;
    std::printf(
        "FIGURE|2 log|Save of %.2g entries (%s)|%.0f ms|<= 1000 ms|%s|median of 3 (%.0f-%.0f "
        "ms), %.1f MB written\n",
        static_cast<double>(big.entries()), all ? "times and sent shown" : "default rows",
        Median(saves), Median(saves) <= 1000 ? "yes" : "NO",
        *std::min_element(saves.begin(), saves.end()), Max(saves), size_mb);
  }
  monitor.SetShowTimes(false);
  std::vector<double> finds;
  bool found = false;
  for (int i = 0; i < 5; ++i) {
    monitor.ClearSelection();
    const auto t0 = SteadyClock::now();
    found |= monitor.FindNext(QStringLiteral("+cpbr: 7,\"no such number\""), true);
    finds.push_back(MillisecondsSince(t0));
  }
  std::printf(
      "FIGURE|2 log|Find over %.2g entries (no line holds the text)|%.1f ms|<= 100 ms|%s|"
      "median of 5 (%.1f-%.1f ms), case-insensitive, sent commands included%s\n",
      static_cast<double>(big.entries()), Median(finds), Median(finds) <= 100 ? "yes" : "NO",
      *std::min_element(finds.begin(), finds.end()), Max(finds),
      found ? "; FOUND A LINE (fault)" : "");
  return found ? 1 : 0;
}

}  // namespace
}  // namespace vardolin::bench

int main(int argc, char** argv) { return vardolin::bench::RunOffscreen(argc, argv, vardolin::bench::Run); }
