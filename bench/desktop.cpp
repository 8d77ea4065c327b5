// Start-up and idle of the real program on an X display (Xvfb), watched
// from outside:
//  - start-up: from the launch to the port chooser ("Select Port") mapped on
//    the screen, side by side with the minimal Qt program (launch to its
//    window mapped), twice: the window with one label and one button, whose
//    first text costs what any Qt window's first text costs (fonts and
//    shaping) and is the floor, and the empty window, for information; then
//    the resident memory of each with its window shown (Vardolin after the
//    simulator's port was chosen in the chooser with the keyboard, as a
//    technician does), against the empty window.
//    Both run as in a desktop session, with the D-Bus session bus that
//    bench/run starts for them (DBUS_SESSION_BUS_ADDRESS). Without one, the
//    toolkit's accessibility bridge has libdbus try to start a bus (a fork
//    and exec of dbus-launch) and waits for it: the minimal program after
//    its window is mapped, Vardolin at the window's first text, before the
//    chooser. A run without a bus prints its launch figure apart, for
//    information.
//  - idle: the CPU time that Vardolin uses with its window shown and the
//    unit silent, as the scheduler counts it in nanoseconds
//    (/proc/<pid>/task/*/schedstat; utime + stime of /proc/<pid>/stat, in
//    10 ms ticks, printed beside it): kestrune-sim sends
//    nothing of its own (no --csq-every); with Moni checked the window asks
//    "AT+CREG?" at the silence ticks and the unit answers, as it does.
//
// The observer is an X client that listens for windows being mapped, so the
// moment is taken from the server's own notification, not by polling.
//
//   bench_desktop [--runs N] [--idle-seconds S]
//
// --runs 0 measures only the idle figure, --idle-seconds 0 only start-up.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/desktop_tools.h"
#include "bench/figures.h"
#include "tests/unitsim/sim_process.h"

namespace vardolin::bench {
namespace {

using unitsim::testing::Child;
using unitsim::testing::TempDir;
using SteadyClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
}

struct Launch {
  double to_window_ms = 0;  // launch to the first window mapped
  double rss = 0;           // with the window shown
};

constexpr auto kSettle = 1500ms;  // after mapping, before memory is read

int Main(int argc, char** argv) {
  const std::string vardolin = VARDOLIN_PATH, minimal = MINIMAL_WINDOW_PATH,
                    sim = KESTRUNE_SIM_PATH;
  int runs = 7;
  int idle_seconds = 60;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--runs") {
      runs = std::stoi(argv[i + 1]);
    } else if (arg == "--idle-seconds") {
      idle_seconds = std::stoi(argv[i + 1]);
    } else {
      std::fprintf(stderr, "usage: bench_desktop [--runs N] [--idle-seconds S]\n");
      return 2;
    }
  }

  MapWatcher watcher;
  TempDir runtime;  // XDG_RUNTIME_DIR of the programs: the simulator publishes its port here
  const std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime.path()};
  Child unit({sim, "--line-rate"}, env);
  if (unit.FirstLine().empty()) {
    std::fprintf(stderr, "bench_desktop: kestrune-sim did not start\n");
    return 1;
  }

  const auto launch_minimal = [&](bool text) -> std::optional<Launch> {
    const auto t0 = SteadyClock::now();
    Child program(
        text ? std::vector<std::string>{minimal, "--text"} : std::vector<std::string>{minimal},
        env);
    const auto mapped = watcher.WaitFor(program.pid(), "Minimal");
    if (!mapped) return std::nullopt;
    Launch l;
    l.to_window_ms = std::chrono::duration<double, std::milli>(mapped->at - t0).count();
    std::this_thread::sleep_for(kSettle);
    l.rss = ResidentBytes(program.pid());
    program.Stop();
    return l;
  };
  // Runs Vardolin up to its window; `with_window` gets the process while the
  // window is shown.
  const auto launch_vardolin =
      [&](const std::function<void(pid_t)>& with_window) -> std::optional<Launch> {
    const auto t0 = SteadyClock::now();
    Child program({vardolin}, env);
    const auto chooser = watcher.WaitFor(program.pid(), "Select Port");
    if (!chooser) return std::nullopt;
    Launch l;
    l.to_window_ms = std::chrono::duration<double, std::milli>(chooser->at - t0).count();
    // The simulator is the last port of the list.
    Run("xdotool windowfocus --sync " + std::to_string(chooser->window) + " key End Return");
    if (!watcher.WaitFor(program.pid(), "Vardolin")) return std::nullopt;
    std::this_thread::sleep_for(kSettle);
    l.rss = ResidentBytes(program.pid());
    if (with_window) with_window(program.pid());
    program.Stop();
    return l;
  };

  std::vector<double> t_min, t_text, t_var, m_min, m_var;
  // One launch of each first, so that all find the libraries in the cache.
  if (runs > 0 && (!launch_minimal(false) || !launch_minimal(true) || !launch_vardolin({}))) {
    std::fprintf(stderr, "bench_desktop: a window did not appear\n");
    return 1;
  }
  for (int run = 0; run < runs; ++run) {
    // In turn, a different one first each run.
    std::optional<Launch> a, t, b;
    for (int k = 0; k < 3; ++k) {
      switch ((run + k) % 3) {
        case 0:
          a = launch_minimal(false);
          break;
        case 1:
          t = launch_minimal(true);
          break;
        default:
          b = launch_vardolin({});
          break;
      }
    }
    if (!a || !t || !b) {
      std::fprintf(stderr, "bench_desktop: a window did not appear\n");
      return 1;
    }
    t_min.push_back(a->to_window_ms);
    t_text.push_back(t->to_window_ms);
    t_var.push_back(b->to_window_ms);
    m_min.push_back(a->rss);
    m_var.push_back(b->rss);
    std::printf(
        "run %d: minimal %.0f ms %.1f MB, with text %.0f ms; Vardolin to the chooser %.0f ms, "
        "%.1f MB with the window\n",
        run + 1, a->to_window_ms, a->rss / 1e6, t->to_window_ms, b->to_window_ms, b->rss / 1e6);
    std::fflush(stdout);
  }

  double idle_cpu = -1, idle_wall = 0;
  Scheduled idle_sched;
  if (idle_seconds > 0) {
    launch_vardolin([&](pid_t pid) {
      const double cpu0 = CpuSeconds(pid);
      const Scheduled sched0 = SchedStat(pid);
      const auto w0 = SteadyClock::now();
      std::this_thread::sleep_for(std::chrono::seconds(idle_seconds));
      idle_cpu = CpuSeconds(pid) - cpu0;
      const Scheduled sched1 = SchedStat(pid);
      idle_wall = std::chrono::duration<double>(SteadyClock::now() - w0).count();
      idle_sched = {sched1.cpu_ns - sched0.cpu_ns, sched1.slices - sched0.slices};
    });
    if (idle_cpu < 0) {
      std::fprintf(stderr, "bench_desktop: the idle run did not get its window\n");
      return 1;
    }
  }

  const auto range = [](const std::vector<double>& v, double scale) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f-%.0f", *std::min_element(v.begin(), v.end()) / scale,
                  *std::max_element(v.begin(), v.end()) / scale);
    return std::string(text);
  };
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const bool with_bus = bus != nullptr && *bus != '\0';
  if (runs > 0 && !with_bus) {
    const double tv = Median(t_var), tt = Median(t_text), tm = Median(t_min);
    std::printf(
        "FIGURE|4 start-up|Launch to the port chooser shown vs minimal Qt window with a label "
        "and a button, no D-Bus session bus|%.0f ms vs %.0f ms (x%.2f)|(information)|-|median "
        "of %d, ranges %s and %s ms; the empty window %.0f ms (x%.2f)\n",
        tv, tt, tv / tt, runs, range(t_var, 1).c_str(), range(t_text, 1).c_str(), tm, tv / tm);
  }
  if (runs > 0 && with_bus) {
    const double tv = Median(t_var), tt = Median(t_text), tm = Median(t_min), mv = Median(m_var),
                 mm = Median(m_min);
    std::printf(
        "FIGURE|4 start-up|Launch to the port chooser shown vs minimal Qt window with a label "
        "and a button (bench/minimal_window.cpp --text)|%.0f ms vs %.0f ms (x%.2f)|<= x1.05|%s|"
        "median of %d, ranges %s and %s ms\n",
        tv, tt, tv / tt, tv <= 1.05 * tt ? "yes" : "NO", runs, range(t_var, 1).c_str(),
        range(t_text, 1).c_str());
    std::printf(
        "FIGURE|4 start-up|The same vs the empty minimal window (information)|%.0f ms vs %.0f ms "
        "(x%.2f); the text floor itself x%.2f|(information)|-|median of %d, range %s ms\n",
        tv, tm, tv / tm, tt / tm, runs, range(t_min, 1).c_str());
    std::printf(
        "FIGURE|4 start-up|Resident memory, window shown, vs minimal Qt window|%.1f MB vs %.1f MB "
        "(x%.2f)|<= x1.5|%s|median of %d, ranges %s and %s MB\n",
        mv / 1e6, mm / 1e6, mv / mm, mv <= 1.5 * mm ? "yes" : "NO", runs, range(m_var, 1e6).c_str(),
        range(m_min, 1e6).c_str());
  }
  if (idle_seconds <= 0) return 0;
  // The scheduler's own account (nanoseconds) decides; utime + stime are
  // counted in whole clock ticks of 10 ms, a sixth of the 0.1 % allowed in
  // a minute, and are shown beside it.
  const double percent = idle_sched.cpu_ns / 1e9 / idle_wall * 100.0;
  const double tick_percent = idle_cpu / idle_wall * 100.0;
  std::printf(
      "FIGURE|5 idle|CPU, window shown, unit silent, %.0f s|%.3f %% (%.1f ms)|<= 0.1 %%|%s|"
      "utime+stime %.2f s = %.3f %% (%ld ticks/s); %.1f wake-ups/s\n",
      idle_wall, percent, idle_sched.cpu_ns / 1e6, percent <= 0.1 ? "yes" : "NO", idle_cpu,
      tick_percent, ::sysconf(_SC_CLK_TCK), idle_sched.slices / idle_wall);
  return 0;
}

}  // namespace
}  // namespace vardolin::bench

int main(int argc, char** argv) {
  try {
    return vardolin::bench::Main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_desktop: %s\n", e.what());
    return 1;
  }
}
