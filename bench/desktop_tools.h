#pragma once
// What the benchmarks that run the real program on an X display share: an
// observer of windows being mapped, and what /proc tells of a process's
// memory and CPU time.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vardolin::bench {

using SteadyClock = std::chrono::steady_clock;

// Listens on the root window for top-level windows being mapped.
class MapWatcher {
 public:
  MapWatcher() {
    display_ = ::XOpenDisplay(nullptr);
    if (!display_) throw std::runtime_error("cannot open the X display (is DISPLAY set?)");
    ::XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    net_wm_name_ = ::XInternAtom(display_, "_NET_WM_NAME", False);
    net_wm_pid_ = ::XInternAtom(display_, "_NET_WM_PID", False);
    utf8_ = ::XInternAtom(display_, "UTF8_STRING", False);
    ::XSync(display_, False);
  }
  ~MapWatcher() { ::XCloseDisplay(display_); }
  MapWatcher(const MapWatcher&) = delete;
  MapWatcher& operator=(const MapWatcher&) = delete;

  struct Mapped {
    Window window;
    SteadyClock::time_point at;
  };

  // Waits for a window of process `pid` titled `title` to be mapped.
  std::optional<Mapped> WaitFor(pid_t pid, const std::string& title,
                                std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    const auto deadline = SteadyClock::now() + timeout;
    while (true) {
      while (::XPending(display_)) {
        XEvent event;
        ::XNextEvent(display_, &event);
        const auto at = SteadyClock::now();
        if (event.type != MapNotify) continue;
        const Window w = event.xmap.window;
        if (Pid(w) == pid && Title(w) == title) return Mapped{w, at};
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd fd{ConnectionNumber(display_), POLLIN, 0};
      ::poll(&fd, 1, static_cast<int>(left.count()));
    }
  }

 private:
  std::string Title(Window w) {
    for (Atom property : {net_wm_name_, static_cast<Atom>(XA_WM_NAME)}) {
      Atom type;
      int format;
      unsigned long items, after;
      unsigned char* data = nullptr;
      if (::XGetWindowProperty(display_, w, property, 0, 1024, False, AnyPropertyType, &type,
                               &format, &items, &after, &data) == Success &&
          data) {
        std::string title(reinterpret_cast<char*>(data), items);
        ::XFree(data);
        if (!title.empty()) return title;
      }
    }
    return {};
  }
  long Pid(Window w) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    long pid = -1;
    if (::XGetWindowProperty(display_, w, net_wm_pid_, 0, 1, False, XA_CARDINAL, &type, &format,
                             &items, &after, &data) == Success &&
        data) {
      if (items == 1) pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
      ::XFree(data);
    }
    return pid;
  }

  Display* display_ = nullptr;
  Atom net_wm_name_, net_wm_pid_, utf8_;
};

// Resident set of a process in bytes (VmRSS of /proc/<pid>/status).
inline double ResidentBytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) * 1024.0;
  }
  return 0;
}

// utime + stime of a process in seconds.
inline double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // Fields after the command name, which stands in parentheses.
  std::istringstream rest(text.substr(text.rfind(')') + 2));
  std::vector<std::string> fields;
  for (std::string f; rest >> f;) fields.push_back(f);
  // rest starts at field 3 (state): utime is field 14, stime field 15.
  const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
  return (std::stod(fields.at(11)) + std::stod(fields.at(12))) / ticks;
}

// CPU time in nanoseconds and the number of times it was put on a CPU,
// summed over the threads (/proc/<pid>/task/*/schedstat): finer than the
// clock ticks of utime and stime.
struct Scheduled {
  double cpu_ns = 0;
  double slices = 0;
};
inline Scheduled SchedStat(pid_t pid) {
  Scheduled s;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks)) {
    std::ifstream in(task.path() / "schedstat");
    double on_cpu = 0, waiting = 0, slices = 0;
    if (in >> on_cpu >> waiting >> slices) {
      s.cpu_ns += on_cpu;
      s.slices += slices;
    }
  }
  return s;
}

}  // namespace vardolin::bench
