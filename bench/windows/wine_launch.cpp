// Launch to the first window of two Windows programs under wine, on an X
// display (Xvfb), watched from outside: vardolin.exe to its port chooser
// ("Select Port") beside the minimal Qt window built the same way
// ("Minimal"), alternating, each run a fresh process in a wine prefix whose
// server runs throughout (what a Windows desktop has running all along).
// The moment is the X server's own notification of the window being mapped.
//
//   bench_wine_launch --runs N --wine-run PATH VARDOLIN.exe MINIMAL.exe
//
// Prints one FIGURE line (bench/run's table).

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/figures.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr int kWindowDeadlineMs = 60000;

class MapWatcher {
 public:
  MapWatcher() : display_(::XOpenDisplay(nullptr)) {
    if (!display_) throw std::runtime_error("cannot open the X display (is DISPLAY set?)");
    ::XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    ::XSync(display_, False);
  }
  ~MapWatcher() { ::XCloseDisplay(display_); }

  // Waits for a top-level window titled `title` to be mapped; its moment.
  std::optional<SteadyClock::time_point> WaitFor(const std::string& title) {
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(kWindowDeadlineMs);
    while (SteadyClock::now() < deadline) {
      while (::XPending(display_) > 0) {
        XEvent event;
        ::XNextEvent(display_, &event);
        if (event.type != MapNotify) continue;
        const auto at = SteadyClock::now();
        if (Title(event.xmap.window) == title) return at;
      }
      pollfd p{ConnectionNumber(display_), POLLIN, 0};
      ::poll(&p, 1, 100);
    }
    return std::nullopt;
  }

 private:
  std::string Title(Window window) {
    char* name = nullptr;
    std::string title;
    if (::XFetchName(display_, window, &name) && name) title = name;
    if (name) ::XFree(name);
    return title;
  }
  Display* display_;
};

pid_t Launch(const std::vector<std::string>& argv) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

void End(pid_t pid) {
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 11;
  std::string wine_run;
  std::vector<std::string> programs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else if (arg == "--wine-run" && i + 1 < argc) {
      wine_run = argv[++i];
    } else {
      programs.push_back(arg);
    }
  }
  if (wine_run.empty() || programs.size() != 2 || runs < 1) {
    std::fprintf(stderr, "usage: bench_wine_launch --runs N --wine-run PATH VARDOLIN.exe MINIMAL.exe\n");
    return 2;
  }
  const std::string titles[2] = {"Select Port", "Minimal"};
  std::vector<double> times[2];
  try {
    MapWatcher watcher;
    // One launch of each first, not counted: the first start of a program
    // reads its DLLs from the disk.
    for (int run = -1; run < runs; ++run) {
      for (int k = 0; k < 2; ++k) {
        const int which = (run % 2 == 0) ? k : 1 - k;  // alternating order
        const auto start = SteadyClock::now();
        const pid_t pid = Launch({wine_run, programs[which]});
        const auto mapped = watcher.WaitFor(titles[which]);
        End(pid);
        if (!mapped) {
          std::fprintf(stderr, "bench_wine_launch: no window \"%s\" of %s\n", titles[which].c_str(),
                       programs[which].c_str());
          return 1;
        }
        const double ms = std::chrono::duration<double, std::milli>(*mapped - start).count();
        if (run >= 0) times[which].push_back(ms);
        std::printf("run %d: %s %.0f ms\n", run, titles[which].c_str(), ms);
      }
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_wine_launch: %s\n", error.what());
    return 1;
  }
  const double v = vardolin::bench::Median(times[0]);
  const double m = vardolin::bench::Median(times[1]);
  std::printf(
      "FIGURE|7 Windows, under wine|Launch of vardolin.exe to the port chooser shown vs minimal "
      "Qt window built the same way|%.0f ms vs %.0f ms (x%.2f)|<= x1.5|%s|median of %d, ranges "
      "%.0f-%.0f and %.0f-%.0f ms\n",
      v, m, v / m, v <= 1.5 * m ? "yes" : "NO", runs,
      *std::min_element(times[0].begin(), times[0].end()),
      vardolin::bench::Max(times[0]), *std::min_element(times[1].begin(), times[1].end()),
      vardolin::bench::Max(times[1]));
  return 0;
}
