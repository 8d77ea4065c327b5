// Save PBook of the Windows program under wine, against kestrune-sim at the
// line rate on a COM port of the wine prefix (bench/windows/run.sh maps it):
// the real program in-process (RunProgram: window, serial-port component on
// the Win32 line, the chooser answered with the COM number), the 17 named
// entries in their edits, the button clicked; from the click to the window's
// handler taking the sequence's last "OK".
//
// The floor is the sequence's pauses (the purge, 200 ms before each of the
// 17 writes, 400 ms before the read), plus the simulator's latency for each
// of the 19 answers, plus every byte the unit sent at 1,920 bytes a second:
// echo is off, and each answer is waited for before the next command, so
// all of them lie on the critical path.
//
//   bench_windows_save.exe --com N [--rounds R] [--latency MS]

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/startup.h"
#include "bench/figures.h"
#include "platform/guard.h"
#include "simcard/sequence_report.h"
#include "simcard/sim_operations.h"
#include "ui/tform1.h"

namespace {

using namespace vardolin;
using SteadyClock = std::chrono::steady_clock;

// The numbers of the 17 named entries, as bench/unit_contents.h has them.
constexpr const char* kNumbers[17] = {
    "+420601100201", "+420601100202", "+420601100203", "+420601100204", "112",
    "+420777312459", "+420602555013", "+420731000418", "+420603410001", "+420603410002",
    "+420603410003", "+420603410004", "+420604998877", "+420604998878", "0800123456",
    "+420605000008", "*101#",
};
constexpr int kSaveOks = 19;  // the purge, 17 writes, the read
constexpr double kPausesMs = 17 * 200 + 400;
constexpr double kLineRate = 1920.0;

}  // namespace

int main(int argc, char** argv) {
  int com = 0;
  int rounds = 3;
  int latency = 20;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--com") com = std::atoi(argv[i + 1]);
    if (arg == "--rounds") rounds = std::atoi(argv[i + 1]);
    if (arg == "--latency") latency = std::atoi(argv[i + 1]);
  }
  if (com < 1 || rounds < 1) {
    std::fprintf(stderr, "usage: bench_windows_save.exe --com N [--rounds R] [--latency MS]\n");
    return 2;
  }
  QApplication app(argc, argv);
  std::vector<std::string> errors;
  SetErrorReporter([&](const std::string& message) { errors.push_back(message); });

  std::vector<double> wall, floor;
  bool failed = false;
  // Outlives the window's last event: the port may announce bytes until the
  // window is gone.
  std::uint64_t received = 0;
  ProgramOptions options;
  options.chooser = [com](const std::vector<PortEntry>&) { return std::optional<int>(com); };
  options.settings_path = std::filesystem::temp_directory_path() / "vardolin-bench.ini";
  options.on_shown = [&](TForm1& form, ComPort& port) {
    // The supervision's questions would put "OK"s into the sequence.
    form.timer()->stop();
    // A save that the unit took whole shows no report; one that shows it
    // did not measure Save PBook.
    form.SetReportShower([&](const SequenceReport& report) {
      std::fprintf(stderr, "bench_windows_save: the save ended with a report: %s\n",
                   report.Summary().c_str());
      failed = true;
    });
    // Bytes from the unit, as the port announces them.
    QObject::connect(&port, &ComPort::TriggerAvail, &form,
                     [&](std::uint16_t count) { received += count; });
    // "OK" lines in the MONITOR log so far.
    auto oks = [&form] {
      int count = 0;
      const MonitorLog& log = form.Monitor->log();
      for (std::size_t i = 0; i < log.size(); ++i) {
        const LogEntry entry = log.At(i);
        if (entry.direction == LogDirection::kReceived && entry.bytes == "OK") ++count;
      }
      return count;
    };
    if (!QTest::qWaitFor([&] { return oks() >= 1 && form.SavePhone->isEnabled(); }, 30000)) {
      std::fprintf(stderr, "bench_windows_save: the unit did not answer ATE\n");
      failed = true;
      form.close();
      return;
    }
    // The edits of the 17 entries: MASTER1 to TEST8 by their names, the
    // credit code's is "Credit".
    for (int i = 0; i < 17; ++i) {
      const std::string edit = i < 16 ? std::string(kEntryNames[i]) : std::string("Credit");
      auto* field = qobject_cast<QLineEdit*>(form.control(edit));
      if (field == nullptr) {
        std::fprintf(stderr, "bench_windows_save: no edit %s\n", edit.c_str());
        failed = true;
        form.close();
        return;
      }
      field->setText(QString::fromLatin1(kNumbers[i]));
    }
    for (int round = 0; round < rounds && !failed; ++round) {
      QTest::qWait(300);
      const int oks_before = oks();
      const std::uint64_t bytes_before = received;
      const auto start = SteadyClock::now();
      QTest::mouseClick(form.SavePhone, Qt::LeftButton);
      if (!QTest::qWaitFor([&] { return failed || oks() - oks_before >= kSaveOks; }, 60000) || failed) {
        std::fprintf(stderr, "bench_windows_save: Save PBook did not end\n");
        failed = true;
        break;
      }
      const double ms = std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
      const double bytes = static_cast<double>(received - bytes_before);
      const double fl = kPausesMs + kSaveOks * latency + bytes / kLineRate * 1000.0;
      wall.push_back(ms);
      floor.push_back(fl);
      std::printf("round %d: %.0f ms, floor %.0f ms (%.0f bytes received)\n", round, ms, fl, bytes);
    }
    form.close();
  };
  const int status = RunProgram(app, options);
  if (failed || wall.empty()) return 1;
  for (const std::string& error : errors) std::fprintf(stderr, "error box: %s\n", error.c_str());
  const double v = vardolin::bench::Median(wall);
  const double fl = vardolin::bench::Median(floor);
  const double over = (v - fl) / fl * 100.0;
  std::printf(
      "FIGURE|7 Windows, under wine|Save PBook of vardolin.exe against kestrune-sim at the line "
      "rate on a COM port: wall time vs floor|%.0f ms vs %.0f ms: %+.1f %%|<= +2 %%|%s|median of "
      "%d, range %.0f-%.0f ms\n",
      v, fl, over, over <= 2.0 ? "yes" : "NO", static_cast<int>(wall.size()),
      *std::min_element(wall.begin(), wall.end()), vardolin::bench::Max(wall));
  return status == 0 ? 0 : 1;
}
