// Where the start-up time and memory go: the steps that the program takes
// before the port chooser is on the screen, in the program's order, each
// timed in a fresh process, with the CPU time the process used in the step
// (all its threads) and the resident set after it. Used to explain the
// start-up figure; it prints no figure of its own.
//
//   bench_startup_phases [--in-place] [--text-first]
//
// As the program starts (app/main.cpp), a worker thread reads the font
// configuration and lists the machine's serial devices from the first
// moment, while the toolkit starts (StartAhead); the window's first text
// then finds the fonts ready, and the port list takes the listing. To show
// what that saves:
//  --in-place    does neither ahead: the fonts are read when the first text
//                is laid out, the serial devices listed when the port list
//                is made, both on the main thread, as the program did before;
//  --text-first  lays out a label's text before the window, which shows
//                the cost of the fonts on its own.

#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QStyleFactory>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "link/link_state.h"
#include "platform/com_port.h"
#include "platform/port_chooser.h"
#include "platform/simulator_ports.h"
#include "platform/start_ahead.h"
#include "platform/thread_pause.h"
#include "ui/tform1.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

double ResidentMb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

double ProcessCpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

class Phases {
 public:
  Phases() : last_(SteadyClock::now()), last_cpu_(ProcessCpuMs()) {}
  void Mark(const char* what) {
    const auto now = SteadyClock::now();
    const double cpu = ProcessCpuMs();
    std::printf("  %-48s %7.1f ms  CPU %6.1f ms  RSS %6.1f MB\n", what,
                std::chrono::duration<double, std::milli>(now - last_).count(), cpu - last_cpu_,
                ResidentMb());
    last_ = now;
    last_cpu_ = cpu;
  }

 private:
  SteadyClock::time_point last_;
  double last_cpu_;
};

}  // namespace

int main(int argc, char** argv) {
  bool in_place = false, text_first = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    in_place |= arg == "--in-place";
    text_first |= arg == "--text-first";
  }
  Phases phases;
  if (!in_place) vardolin::StartAhead();
  phases.Mark(in_place ? "process start" : "process start, fonts and listing started ahead");
  QApplication app(argc, argv);
  phases.Mark("QApplication");
  if (!in_place) {
    vardolin::FinishStartAhead();
    phases.Mark("fonts and listing ahead (waited for, the worker ended)");
  }
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  phases.Mark("Fusion style");
  if (text_first) {
    QLabel label(QStringLiteral("Signal quality"));
    (void)label.sizeHint();
    phases.Mark("a label's text laid out (fonts)");
  }
  vardolin::LinkState state;
  vardolin::ThreadPause pause;
  vardolin::ComPort port(
      nullptr, [](const std::vector<vardolin::PortEntry>&) { return std::optional<int>(); });
  vardolin::TForm1 form(state, port, pause);
  phases.Mark("TForm1 built");
  vardolin::PortRegistry registry(
      vardolin::SystemPortSources(vardolin::SimulatorPortFolder(), vardolin::SerialByIdFolder()));
  const auto entries = registry.Scan();
  phases.Mark(in_place ? "port list (serial devices listed here)"
                       : "port list (listing taken from ahead)");
  vardolin::PortChooser chooser(entries, {}, nullptr, form.font());  // as the program shows it
  chooser.show();
  (void)QTest::qWaitForWindowExposed(&chooser);
  phases.Mark("chooser built and exposed");
  form.show();
  (void)QTest::qWaitForWindowExposed(&form);
  phases.Mark("window shown");
  return 0;
}
