// Where the start-up time and memory go: the steps that the program takes
// before the port chooser is on the screen, each timed in a fresh process,
// with the resident set after each step. Used to explain the start-up
// figure; it prints no figure of its own.
//
//   bench_startup_phases [--text-first] [--file-dialogs-first | --file-dialogs-after]
//
// To show what the window's two file dialogs (built with the window) cost:
// --file-dialogs-first builds two such dialogs on their own before the
// window, --file-dialogs-after two more once the window is built.
// --text-first lays out a label's text before anything else, which loads
// the fonts that any window with text needs.

#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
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

class Phases {
 public:
  Phases() : last_(SteadyClock::now()) {}
  void Mark(const char* what) {
    const auto now = SteadyClock::now();
    std::printf("  %-44s %7.1f ms  RSS %6.1f MB\n", what,
                std::chrono::duration<double, std::milli>(now - last_).count(), ResidentMb());
    last_ = now;
  }

 private:
  SteadyClock::time_point last_;
};

}  // namespace

int main(int argc, char** argv) {
  bool dialogs_first = false, dialogs_after = false, text_first = false, fonts_behind = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    dialogs_first |= arg == "--file-dialogs-first";
    dialogs_after |= arg == "--file-dialogs-after";
    text_first |= arg == "--text-first";
    fonts_behind |= arg == "--fonts-behind";
  }
  Phases phases;
  phases.Mark("process start to main()");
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
  if (dialogs_first) {
    QFileDialog open_dialog, save_dialog;
    open_dialog.setOption(QFileDialog::DontUseNativeDialog);
    save_dialog.setOption(QFileDialog::DontUseNativeDialog);
    phases.Mark("two QFileDialogs (not native)");
  }
  vardolin::LinkState state;
  vardolin::ThreadPause pause;
  vardolin::ComPort port(
      nullptr, [](const std::vector<vardolin::PortEntry>&) { return std::optional<int>(); });
  vardolin::TForm1 form(state, port, pause);
  phases.Mark("TForm1 built");
  if (fonts.joinable()) fonts.join();
  QFileDialog* extra[2] = {nullptr, nullptr};
  if (dialogs_after) {
    for (QFileDialog*& dialog : extra) {
      dialog = new QFileDialog(&form);
      dialog->setOption(QFileDialog::DontUseNativeDialog);
    }
    phases.Mark("two more QFileDialogs (not native)");
  }
  vardolin::PortRegistry registry(
      vardolin::SystemPortSources(vardolin::SimulatorPortFolder(), vardolin::SerialByIdFolder()));
  const auto entries = registry.Scan();
  phases.Mark("port list (QSerialPortInfo, by-id links and simulators)");
  vardolin::PortChooser chooser(entries);
  chooser.show();
  (void)QTest::qWaitForWindowExposed(&chooser);
  phases.Mark("chooser built and exposed");
  form.show();
  (void)QTest::qWaitForWindowExposed(&form);
  phases.Mark("window shown");
  return 0;
}
