// What a received line costs the real program, as a technician runs it:
// vardolin on an X display (bench/run's Xvfb), its port a pseudo-terminal
// that this program publishes as a simulator's and feeds with the unit's
// lines, the port chosen in the chooser with the keyboard.
//
// Four conditions, in turn, a few rounds of each: the lines paced at the
// line rate (1,920 bytes a second, sent in runs of 8 bytes as kestrune-sim
// --line-rate sends them) and at 1,000 lines a second (each line in a write
// of its own, one a millisecond), each with the MONITOR page shown and with
// the PHONE page in front. The PHONE page is the floor: the same lines
// received, logged and dispatched, nothing of the log drawn. The CPU time is
// the scheduler's (/proc/<pid>/task/*/schedstat, every thread of the
// program), divided by the lines sent while it was counted; the X server's
// is printed beside it when bench/run names its process (XVFB_PID).
//
// The lines are the unit's usual ones (signal lines, listing and phonebook
// lines that nothing is waiting for, SMS texts), 32 bytes each on average
// with their CR LF, about 60 lines a second on the line. None makes the
// program send a command: a registration or operator answer would, and
// each command waits its pause on the window's thread.
//
//   bench_monitor_feed [--seconds S] [--rounds N]

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/desktop_tools.h"
#include "bench/figures.h"
#include "platform/simulator_ports.h"
#include "tests/unitsim/sim_process.h"

namespace vardolin::bench {
namespace {

using unitsim::testing::Child;
using unitsim::testing::TempDir;
using namespace std::chrono_literals;

void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
}

// The unit's end of a pseudo-terminal, raw both ways.
class Line {
 public:
  Line() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    device_ = ::ptsname(master_);
    const int slave = ::open(device_.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
    ::close(slave);
  }
  ~Line() { ::close(master_); }
  const std::string& device() const { return device_; }
  void Write(const char* data, std::size_t n) {
    while (n > 0) {
      const ssize_t done = ::write(master_, data, n);
      if (done <= 0) return;
      data += done;
      n -= static_cast<std::size_t>(done);
    }
  }
  // What the program sent since the last call, without waiting.
  std::string Drain() {
    std::string got;
    char buffer[512];
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

 private:
  int master_ = -1;
  std::string device_;
};

// The unit's lines, in turn.
const std::vector<std::string>& UnitLines() {
  static const std::vector<std::string> lines = {
      "+CSQ: 21,99\r\n",
      "+CMGL: 3,\"REC READ\",\"+420603333333\",,\"24/05/01\"\r\n",
      " Lift 2 stopped between floors 4 and 5\r\n",
      "+CPBR: 12,\"+420601234567\",145,\"TEST4\"\r\n",
      "+CMGL: 4,\"STO UNSENT\",\"+420604444444\",,\r\n",
      "+CSQ: 21,99\r\n",
      " Input1 alarm at the door\r\n",
  };
  return lines;
}

double MeanLineBytes() {
  double bytes = 0;
  for (const std::string& line : UnitLines()) bytes += static_cast<double>(line.size());
  return bytes / static_cast<double>(UnitLines().size());
}

timespec At(SteadyClock::time_point t) {
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  return {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}
void SleepUntil(SteadyClock::time_point t) {
  const timespec when = At(t);
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
  }
}

enum class Pace { kLineRate, kThousand };

// Feeds lines for `seconds` at the pace given; returns the lines sent. A
// command the program sends meanwhile is answered "OK" between two lines.
long long Feed(Line& line, Pace pace, double seconds) {
  const auto start = SteadyClock::now();
  const auto end = start + std::chrono::duration_cast<SteadyClock::duration>(
                               std::chrono::duration<double>(seconds));
  long long lines = 0;
  std::size_t next = 0;
  std::string pending;  // bytes of the line being sent at the line rate
  std::string asked;
  const auto answer = [&] {
    asked += line.Drain();
    for (std::size_t cr; (cr = asked.find('\r')) != std::string::npos;) {
      asked.erase(0, cr + 1);
      line.Write("\r\nOK\r\n", 6);
    }
  };
  if (pace == Pace::kThousand) {
    for (auto t = start; t < end; t += 1ms) {
      SleepUntil(t);
      const std::string& text = UnitLines()[next++ % UnitLines().size()];
      line.Write(text.data(), text.size());
      ++lines;
      if (lines % 50 == 0) answer();
    }
    return lines;
  }
  // 8 bytes every 8/1920 s.
  const auto run = std::chrono::duration_cast<SteadyClock::duration>(
      std::chrono::duration<double>(8.0 / 1920.0));
  for (auto t = start; t < end; t += run) {
    SleepUntil(t);
    if (pending.empty()) {
      answer();
      pending = UnitLines()[next++ % UnitLines().size()];
    }
    const std::size_t n = std::min<std::size_t>(8, pending.size());
    line.Write(pending.data(), n);
    pending.erase(0, n);
    if (pending.empty()) ++lines;
  }
  if (!pending.empty()) {
    line.Write(pending.data(), pending.size());
    ++lines;
  }
  return lines;
}

struct Cost {
  double us_per_line = 0;    // the program's CPU time a line
  double core_percent = 0;   // the program's CPU time over the wall time
  double x_us_per_line = 0;  // the X server's, when known
  double lines_per_s = 0;
};

int Main(int argc, char** argv) {
  double seconds = 10;
  int rounds = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--seconds") {
      seconds = std::stod(argv[i + 1]);
    } else if (arg == "--rounds") {
      rounds = std::stoi(argv[i + 1]);
    } else {
      std::fprintf(stderr, "usage: bench_monitor_feed [--seconds S] [--rounds N]\n");
      return 2;
    }
  }
  const char* xvfb = std::getenv("XVFB_PID");
  const pid_t x_server = xvfb ? static_cast<pid_t>(std::atol(xvfb)) : 0;

  MapWatcher watcher;
  TempDir runtime;  // XDG_RUNTIME_DIR of the program: it finds the port here
  Line line;
  const PortPublication published(runtime.path() + "/kestrune-sim", "bench-feed", line.device());
  Child program({VARDOLIN_PATH}, {"XDG_RUNTIME_DIR=" + runtime.path()});
  const auto chooser = watcher.WaitFor(program.pid(), "Select Port");
  if (!chooser) {
    std::fprintf(stderr, "bench_monitor_feed: no port chooser\n");
    return 1;
  }
  // The published port is the last of the list.
  Run("xdotool windowfocus --sync " + std::to_string(chooser->window) + " key End Return");
  const auto window = watcher.WaitFor(program.pid(), "Vardolin");
  if (!window) {
    std::fprintf(stderr, "bench_monitor_feed: no main window\n");
    return 1;
  }
  // The start-up handshake, as the unit answers it.
  std::string hello;
  for (auto until = SteadyClock::now() + 10s;
       hello.find("ATE\r") == std::string::npos && SteadyClock::now() < until;) {
    hello += line.Drain();
    std::this_thread::sleep_for(10ms);
  }
  line.Write("\r\nOK\r\n", 6);
  std::this_thread::sleep_for(1500ms);

  const std::string id = std::to_string(window->window);
  // The tabs' places in the window (tests/e2e/lib.sh has them too); the
  // pointer then rests on the bare strip above the tabs, where it
  // highlights nothing.
  const auto show_page = [&](bool monitor) {
    Run("xdotool mousemove --window " + id + (monitor ? " 132 27" : " 24 27") +
        " click 1 mousemove --window " + id + " 300 6");
    std::this_thread::sleep_for(300ms);
  };
  const auto measure = [&](bool monitor, Pace pace) {
    show_page(monitor);
    Feed(line, pace, 1.0);  // the page settles at the pace
    const Scheduled s0 = SchedStat(program.pid());
    const Scheduled x0 = x_server ? SchedStat(x_server) : Scheduled{};
    const auto t0 = SteadyClock::now();
    const long long lines = Feed(line, pace, seconds);
    const double wall = std::chrono::duration<double>(SteadyClock::now() - t0).count();
    const Scheduled s1 = SchedStat(program.pid());
    const Scheduled x1 = x_server ? SchedStat(x_server) : Scheduled{};
    Cost cost;
    const double n = static_cast<double>(std::max(1LL, lines));
    cost.us_per_line = (s1.cpu_ns - s0.cpu_ns) / 1e3 / n;
    cost.core_percent = (s1.cpu_ns - s0.cpu_ns) / 1e9 / wall * 100;
    cost.x_us_per_line = (x1.cpu_ns - x0.cpu_ns) / 1e3 / n;
    cost.lines_per_s = n / wall;
    std::printf(
        "%-8s %-10s %6.0f lines/s: %7.1f us a line, %5.2f %% of a core; X server %6.1f us a line\n",
        monitor ? "MONITOR" : "PHONE", pace == Pace::kLineRate ? "line rate" : "1,000/s",
        cost.lines_per_s, cost.us_per_line, cost.core_percent, cost.x_us_per_line);
    std::fflush(stdout);
    return cost;
  };

  std::vector<Cost> phone_rate, monitor_rate, phone_fast, monitor_fast;
  for (int round = 0; round < rounds; ++round) {
    for (const Pace pace : {Pace::kLineRate, Pace::kThousand}) {
      auto& phone = pace == Pace::kLineRate ? phone_rate : phone_fast;
      auto& monitor = pace == Pace::kLineRate ? monitor_rate : monitor_fast;
      // The order changes every round, so that a trend of the machine falls
      // on both alike.
      if (round % 2 == 0) {
        phone.push_back(measure(false, pace));
        monitor.push_back(measure(true, pace));
      } else {
        monitor.push_back(measure(true, pace));
        phone.push_back(measure(false, pace));
      }
    }
  }
  program.Stop();

  const auto median = [](const std::vector<Cost>& costs, double Cost::*field) {
    std::vector<double> v;
    for (const Cost& c : costs) v.push_back(c.*field);
    return Median(v);
  };
  const auto range = [](const std::vector<Cost>& costs, double Cost::*field) {
    std::vector<double> v;
    for (const Cost& c : costs) v.push_back(c.*field);
    char text[64];
    std::snprintf(text, sizeof text, "%.0f-%.0f", *std::min_element(v.begin(), v.end()),
                  *std::max_element(v.begin(), v.end()));
    return std::string(text);
  };
  const double rate_monitor = median(monitor_rate, &Cost::us_per_line);
  const double rate_phone = median(phone_rate, &Cost::us_per_line);
  const double ratio = rate_monitor / rate_phone;
  std::printf(
      "FIGURE|7 MONITOR|CPU per received line at the line rate (%.0f lines/s, %.1f B a line), "
      "MONITOR shown vs PHONE in front (the floor)|%.0f us vs %.0f us (x%.2f)|<= x1.5|%s|medians "
      "of %d rounds of %.0f s; ranges %s and %s us; X server %.0f vs %.0f us a line\n",
      median(monitor_rate, &Cost::lines_per_s), MeanLineBytes(), rate_monitor, rate_phone, ratio,
      ratio <= 1.5 ? "yes" : "NO", rounds, seconds, range(monitor_rate, &Cost::us_per_line).c_str(),
      range(phone_rate, &Cost::us_per_line).c_str(), median(monitor_rate, &Cost::x_us_per_line),
      median(phone_rate, &Cost::x_us_per_line));
  const double core = median(monitor_fast, &Cost::core_percent);
  std::printf(
      "FIGURE|7 MONITOR|CPU at 1,000 lines/s (%.0f sent a second), MONITOR shown|%.1f %% of a "
      "core (%.0f us a line; PHONE in front %.0f us, %.1f %%)|<= 10 %%|%s|medians of %d rounds of "
      "%.0f s; ranges %s and %s us; X server %.0f vs %.0f us a line\n",
      median(monitor_fast, &Cost::lines_per_s), core, median(monitor_fast, &Cost::us_per_line),
      median(phone_fast, &Cost::us_per_line), median(phone_fast, &Cost::core_percent),
      core <= 10 ? "yes" : "NO", rounds, seconds, range(monitor_fast, &Cost::us_per_line).c_str(),
      range(phone_fast, &Cost::us_per_line).c_str(), median(monitor_fast, &Cost::x_us_per_line),
      median(phone_fast, &Cost::x_us_per_line));
  return 0;
}

}  // namespace
}  // namespace vardolin::bench

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  try {
    return vardolin::bench::Main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_monitor_feed: %s\n", e.what());
    return 1;
  }
}
