// Where the start-up time and memory go: the steps that the program takes
// before the port chooser is on the screen, in the program's order, each
// timed in a fresh process, with the CPU time the process used in the step
// (all its threads) and the resident set after it. Used to explain the
// start-up figure; it prints no figure of its own.
//
//   bench_startup_phases [--listing-inline] [--text-first] [--fonts-behind]
//
// As the program starts (app/main.cpp), the machine's serial devices are
// listed on a worker thread from the first moment, while the toolkit and the
// window are set up; the port list then takes that listing. To show what
// that saves:
//  --listing-inline  lists the serial devices only when the port list is
//                    made, on the main thread, as the program did before;
//  --text-first      lays out a label's text before the window, which loads
//                    the fonts that any window with text needs;
//  --fonts-behind    loads the fonts on a worker thread while the window is
//                    built (not what the program does: it shows how much of
//                    the window's time is waiting for the fonts).

#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QStyleFactory>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "link/link_state.h"
#include "platform/com_port.h"
#include "platform/port_chooser.h"
#include "platform/serial_listing.h"
#include "platform/simulator_ports.h"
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
  bool listing_inline = false, text_first = false, fonts_behind = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    listing_inline |= arg == "--listing-inline";
    text_first |= arg == "--text-first";
    fonts_behind |= arg == "--fonts-behind";
  }
  Phases phases;
  if (!listing_inline) vardolin::StartSerialPortListing();
  phases.Mark(listing_inline ? "process start" : "process start, listing started behind");
  QApplication app(argc, argv);
  phases.Mark("QApplication");
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  phases.Mark("Fusion style");
  std::thread fonts;
  if (fonts_behind) fonts = std::thread([] { (void)QFontDatabase::families(); });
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
  phases.Mark(fonts_behind ? "TForm1 built (fonts behind)" : "TForm1 built");
  if (fonts.joinable()) {
    fonts.join();
    phases.Mark("fonts loaded behind");
  }
  vardolin::PortRegistry registry(
      vardolin::SystemPortSources(vardolin::SimulatorPortFolder(), vardolin::SerialByIdFolder()));
  const auto entries = registry.Scan();
  phases.Mark(listing_inline ? "port list (serial devices listed here)"
                             : "port list (listing taken from behind)");
  vardolin::PortChooser chooser(entries);
  chooser.show();
  (void)QTest::qWaitForWindowExposed(&chooser);
  phases.Mark("chooser built and exposed");
  form.show();
  (void)QTest::qWaitForWindowExposed(&form);
  phases.Mark("window shown");
  return 0;
}
