// Whole sequences against kestrune-sim at the real line rate: Load PBook
// with 17 entries, Save PBook, Save SMSs and Delele SMSs, each from the click
// to the last answer that the sequence waits for.
//
// Three figures per sequence:
//  - Vardolin: the real program in-process (RunProgram: the window, the
//    serial-port component, the port chooser answered with the simulator's
//    port), the button clicked with the mouse; the end is the moment the
//    window's handler has taken the sequence's last "OK" (for the SMS
//    sequences that of the closing list, behind its "AT+CSDH=1").
//  - the floor: the pauses that the sequence must take, plus for every answer
//    the simulator's latency and the answer's bytes at 1,920 bytes a second.
//    The bytes counted are those the sequence must wait for: from the
//    command to the line that moves it on (the "OK" of a storage answer
//    that arrives during the next pause is not on the critical path).
//    The commands themselves are not counted: a pseudo-terminal carries
//    them at once, so no client can spend line time on them here; on a real
//    line they add the same time to Vardolin and to the floor (printed
//    beside it). That the line is full duplex changes nothing: the unit
//    answers only after a command's carriage return, and the next command
//    waits for that answer, so the two directions never overlap on the
//    critical path.
//  - a reference client: the same commands with the same pauses, written by
//    a tight loop straight on the pseudo-terminal against a second simulator
//    with the same SIM. It shows what this simulator itself adds to the
//    floor (its output is paced in runs of 8 bytes on a millisecond clock).
//
//   bench_sequences [--rounds N] [--latency MS]
//
// The supervision timer is stopped for the measurement, as in the
// integration tests: its questions would put further "OK"s in the middle of
// a sequence at moments the benchmark does not choose.

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "bench/figures.h"
#include "bench/offscreen.h"
#include "bench/unit_contents.h"
#include "platform/guard.h"
#include "tests/unitsim/sim_process.h"
#include "ui/tform1.h"
#include "unitsim/sim_file.h"

namespace vardolin::bench {
namespace {

using unitsim::testing::SimProcess;
using unitsim::testing::TempDir;
using SteadyClock = std::chrono::steady_clock;

constexpr double kLineRate = 1920.0;
constexpr int kDeadlineMs = 60000;
const std::string kOk = "\r\nOK\r\n";


double Ms(SteadyClock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// CPU time of the calling thread (user + system), in milliseconds.
double ThreadCpuMs() {
  rusage usage{};
  ::getrusage(RUSAGE_THREAD, &usage);
  const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// ---- The sequences as the unit sees them -------------------------------------

// One command of a sequence: the pause before it, what is sent, and what the
// sequence waits for before it goes on.
struct Step {
  int pause_ms;
  std::string command;  // empty: only the pause (the end of the SMS deletion)
  std::string until;    // the text whose arrival moves the sequence on
};

std::vector<Step> LoadPhonebookSteps() {
  return {{0, "AT+CPBR=1,100\r\n", kOk}, {100, "AT+CSCA?\r\n", kOk}};
}

std::vector<Step> SavePhonebookSteps() {
  std::vector<Step> steps = {{0, "AT^SPBD=SM\r\n", kOk}};
  for (std::size_t i = 0; i < kEntryNumbers.size(); ++i) {
    steps.push_back({200,
                     std::string("AT+CPBW=,") + kEntryNumbers[i] + ",,\"" +
                         std::string(kEntryNames[i]) + "\"\r\n",
                     kOk});
  }
  steps.push_back({400, "AT+CPBR=1,100\r\n", kOk});
  return steps;
}

std::vector<Step> SaveSmsSteps() {
  std::vector<Step> steps = {{0, "AT+CMGD=1\r\n", kOk}};
  for (int i = 2; i <= 6; ++i) steps.push_back({100, "AT+CMGD=" + std::to_string(i) + "\r\n", kOk});
  for (int slot = 1; slot <= 6; ++slot) {
    const auto& [recipient, text] = kSlotValues[slot - 1];
    steps.push_back({slot == 1 ? 100 : 200, std::string("AT+CMGW=") + recipient + "\r\n", "> "});
    steps.push_back({0, std::string(text) + "\x1a", "+CMGW: " + std::to_string(slot) + "\r\n"});
  }
  // The closing list asks for the texts' lengths first.
  steps.push_back({100, "AT+CSDH=1\r\n", kOk});
  steps.push_back({0, "AT+CMGL=ALL\r\n", kOk});
  return steps;
}

std::vector<Step> DeleteSmsSteps() {
  std::vector<Step> steps = {{0, "AT+CMGD=1\r\n", kOk}};
  for (int i = 2; i <= 6; ++i) steps.push_back({100, "AT+CMGD=" + std::to_string(i) + "\r\n", kOk});
  // Then the list that shows what is left, its lengths asked for first.
  steps.push_back({100, "AT+CSDH=1\r\n", kOk});
  steps.push_back({0, "AT+CMGL=ALL\r\n", kOk});
  return steps;
}

struct Sequence {
  const char* name;
  const char* button;
  QWidget* TForm1::*page;
  std::vector<Step> steps;
  int oks;  // "OK" lines from the click to the end
  // What the window shows when the sequence has done its work: the edit
  // and the text it must hold.
  const char* edit;
  const char* shows;
};

// ---- The reference client ------------------------------------------------------

// Sends each step after its pause and waits, reading as fast as the
// pseudo-terminal delivers, for the text that moves the sequence on.
class ReferenceClient {
 public:
  explicit ReferenceClient(const std::string& device) : port_(device) {
    port_.Write("ATE\r\n");
    WaitFor(kOk, 0);
  }

  struct Result {
    double ms = 0;
    double pauses_ms = 0;
    std::vector<std::size_t> critical_bytes;  // per answer waited for
    std::size_t sent_bytes = 0;
  };

  Result Run(const std::vector<Step>& steps) {
    Result r;
    const auto t0 = SteadyClock::now();
    for (const Step& step : steps) {
      if (step.pause_ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(step.pause_ms));
        r.pauses_ms += step.pause_ms;
      }
      if (step.command.empty()) continue;
      // Bytes that came during the pause (the "OK" behind a storage answer)
      // belong to the answer before.
      ReadAvailable();
      const std::size_t mark = rx_.size();
      port_.Write(step.command);
      r.sent_bytes += step.command.size();
      r.critical_bytes.push_back(WaitFor(step.until, mark) - mark);
    }
    r.ms = Ms(SteadyClock::now() - t0);
    return r;
  }

 private:
  void ReadAvailable() {
    char buffer[4096];
    for (ssize_t n; (n = ::read(port_.fd(), buffer, sizeof buffer)) > 0;)
      rx_.append(buffer, static_cast<std::size_t>(n));
  }
  // Blocks until `until` has arrived behind `mark`; returns the end of it.
  std::size_t WaitFor(const std::string& until, std::size_t mark) {
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(kDeadlineMs);
    while (true) {
      const std::size_t at = rx_.find(until, mark);
      if (at != std::string::npos) return at + until.size();
      if (SteadyClock::now() > deadline) throw std::runtime_error("reference client: no answer");
      pollfd p{port_.fd(), POLLIN, 0};
      ::poll(&p, 1, 1000);
      ReadAvailable();
    }
  }

  unitsim::testing::RawPort port_;
  std::string rx_;
};

// ---- Vardolin ---------------------------------------------------------------------

// Watches the MONITOR log after every batch the window handled and ends the
// local event loop when the sequence's last "OK" has been taken.
class EndWatch {
 public:
  EndWatch(TForm1& form, ComPort& port) : form_(form) {
    // Connected after the window's own handler, so it runs right after it.
    QObject::connect(&port, &ComPort::TriggerAvail, &form, [this](std::uint16_t) { Check(); });
  }

  // Clicks `button` and runs the event loop until `oks` "OK" lines have
  // been logged; returns the milliseconds from the click, or -1.
  // cpu_ms() is then the CPU time the window's thread used meanwhile.
  double ClickAndWait(QAbstractButton* button, int oks) {
    expected_oks_ = oks;
    oks_ = 0;
    seen_ = form_.Monitor->log().size();
    done_ = false;
    QEventLoop loop;
    loop_ = &loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(kDeadlineMs);
    cpu_start_ = ThreadCpuMs();
    start_ = SteadyClock::now();
    QTest::mouseClick(button, Qt::LeftButton);
    Check();
    if (!done_) loop.exec();
    loop_ = nullptr;
    return done_ ? Ms(end_ - start_) : -1;
  }
  double cpu_ms() const { return cpu_ms_; }

 private:
  void Check() {
    if (!loop_ || done_) return;
    const MonitorLog& log = form_.Monitor->log();
    for (; seen_ < log.size(); ++seen_) {
      const LogEntry entry = log.At(seen_);
      if (entry.direction == LogDirection::kReceived && entry.bytes == "OK") ++oks_;
    }
    if (oks_ >= expected_oks_) {
      end_ = SteadyClock::now();
      cpu_ms_ = ThreadCpuMs() - cpu_start_;
      done_ = true;
      loop_->quit();
    }
  }

  TForm1& form_;
  QEventLoop* loop_ = nullptr;
  int expected_oks_ = 0, oks_ = 0;
  std::size_t seen_ = 0;
  bool done_ = false;
  SteadyClock::time_point start_, end_;
  double cpu_start_ = 0, cpu_ms_ = 0;
};

// Runs the event loop for `ms` (lets the window repaint between sequences).
void Settle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

struct Figures {
  std::vector<double> vardolin, reference, floor, cpu;
  double pauses = 0, latency_total = 0, bytes = 0, sent = 0;
  int answers = 0;
};

int Run(int argc, char** argv) {
  int rounds = 5;
  int latency = 20;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::stoi(argv[++i]);
    } else if (arg == "--latency" && i + 1 < argc) {
      latency = std::stoi(argv[++i]);
    } else {
      std::fprintf(stderr, "bench_sequences: unknown argument %s\n", arg.c_str());
      return 2;
    }
  }

  TempDir dir;
  std::vector<std::string> errors;
  SetErrorReporter([&](const std::string& message) { errors.push_back(message); });
  const unitsim::SimCard card = BenchSimCard();
  unitsim::SaveSimFile(dir / "vardolin.sim", card);
  unitsim::SaveSimFile(dir / "reference.sim", card);
  const auto sim_args = [&](const std::string& name) {
    return std::vector<std::string>{"--publish-dir",        dir / (name + "-ports"), "--sim",
                                    dir / (name + ".sim"),  "--line-rate",           "--latency",
                                    std::to_string(latency)};
  };
  SimProcess unit(sim_args("vardolin"));
  SimProcess reference_unit(sim_args("reference"));
  if (unit.device().empty() || reference_unit.device().empty()) {
    std::fprintf(stderr, "bench_sequences: kestrune-sim did not start\n");
    return 1;
  }
  ReferenceClient reference(reference_unit.device());

  std::vector<Sequence> sequences = {
      {"Load PBook (17 entries)", "LoadPHONE", &TForm1::PHONE, LoadPhonebookSteps(), 2, "Credit",
       kEntryNumbers[16]},
      {"Save PBook", "SavePhone", &TForm1::PHONE, SavePhonebookSteps(), 19, "MASTER8",
       kEntryNumbers[7]},
      {"Save SMSs", "ButtonSaveSMS", &TForm1::SMS, SaveSmsSteps(), 14, "SMSText6",
       kSlotValues[5].second},
      {"Delele SMSs", "ButtonDeleteSMS", &TForm1::SMS, DeleteSmsSteps(), 8, "SMSPhone1", ""},
  };
  std::map<std::string, Figures> figures;
  bool failed = false;

  ProgramOptions options;
  const std::string device = unit.device();
  options.chooser = [device](const std::vector<PortEntry>& entries) -> std::optional<int> {
    for (const PortEntry& entry : entries)
      if (entry.device == device) return entry.number;
    return std::nullopt;
  };
  options.simulator_folder = dir / "vardolin-ports";
  options.settings_path = dir / "vardolin.ini";
  options.on_shown = [&](TForm1& form, ComPort& port) {
    form.timer()->stop();
    EndWatch watch(form, port);
    // The unit's answer to "ATE" frees the link.
    if (!QTest::qWaitFor([&] { return form.LoadPHONE->isEnabled() && port.IsOpen(); }, 5000) ||
        !QTest::qWaitFor([&] { return form.Monitor->ReceivedText().contains("OK"); }, 10000)) {
      std::fprintf(stderr, "bench_sequences: the unit did not answer ATE\n");
      failed = true;
      form.close();
      return;
    }
    Settle(100);
    for (int round = 0; round < rounds && !failed; ++round) {
      for (const Sequence& sequence : sequences) {
        if (std::string(sequence.button) == "ButtonSaveSMS") {
          for (int slot = 0; slot < 6; ++slot) {
            qobject_cast<QLineEdit*>(form.control(SlotRecipientEdit(slot + 1)))
                ->setText(QString::fromLatin1(kSlotValues[slot].first));
            qobject_cast<QLineEdit*>(form.control(SlotTextEdit(slot + 1)))
                ->setText(QString::fromLatin1(kSlotValues[slot].second));
          }
        }
        form.PageControl1->setCurrentWidget(form.*sequence.page);
        Settle(50);
        auto* button = qobject_cast<QAbstractButton*>(form.control(sequence.button));
        const double ms = watch.ClickAndWait(button, sequence.oks);
        if (ms < 0) {
          std::fprintf(stderr, "bench_sequences: %s did not end\n", sequence.name);
          failed = true;
          break;
        }
        Settle(100);
        const QString shown = qobject_cast<QLineEdit*>(form.control(sequence.edit))->text();
        if (shown != QLatin1String(sequence.shows)) {
          std::fprintf(stderr, "bench_sequences: after %s, %s shows \"%s\"\n", sequence.name,
                       sequence.edit, shown.toStdString().c_str());
          failed = true;
          break;
        }
        const ReferenceClient::Result ref = reference.Run(sequence.steps);
        Figures& f = figures[sequence.name];
        f.vardolin.push_back(ms);
        f.cpu.push_back(watch.cpu_ms());
        f.reference.push_back(ref.ms);
        double bytes = 0;
        for (std::size_t b : ref.critical_bytes) bytes += static_cast<double>(b);
        const double answers = static_cast<double>(ref.critical_bytes.size());
        f.floor.push_back(ref.pauses_ms + answers * latency + bytes / kLineRate * 1000.0);
        f.pauses = ref.pauses_ms;
        f.latency_total = answers * latency;
        f.bytes = bytes;
        f.sent = static_cast<double>(ref.sent_bytes);
        f.answers = static_cast<int>(answers);
        std::printf(
            "round %d  %-24s Vardolin %8.1f ms (CPU %5.1f ms)  reference %8.1f ms  floor %8.1f "
            "ms\n",
            round + 1, sequence.name, ms, watch.cpu_ms(), ref.ms, f.floor.back());
        std::fflush(stdout);
      }
    }
    // What the window shows after the last round must be what the SIM holds.
    if (!failed && form.MASTER1->text() != QLatin1String(kEntryNumbers[0])) {
      std::fprintf(stderr, "bench_sequences: the phonebook did not come back as saved\n");
      failed = true;
    }
    form.close();
  };
  const int status = RunProgram(*qApp, options);
  SetErrorReporter({});
  for (const std::string& e : errors) std::fprintf(stderr, "error box: %s\n", e.c_str());
  if (status != 0 || failed || !errors.empty()) return 1;

  std::printf("latency %d ms per answer, line rate %.0f B/s, %d rounds\n", latency, kLineRate,
              rounds);
  for (const Sequence& sequence : sequences) {
    const Figures& f = figures[sequence.name];
    const double v = Median(f.vardolin), r = Median(f.reference), fl = Median(f.floor);
    const double over = (v - fl) / fl * 100.0;
    const double over_ref = (v - r) / r * 100.0;
    const auto [vmin, vmax] = std::minmax_element(f.vardolin.begin(), f.vardolin.end());
    std::printf(
        "%-24s floor %.1f ms = pauses %.0f + latency %d x %d + %.0f B waited for at 1,920 B/s "
        "(%.1f ms); commands %.0f B (%.1f ms on a real line); the simulator delivered those "
        "bytes at %.0f B/s to the reference client\n",
        sequence.name, fl, f.pauses, f.answers, latency, f.bytes, f.bytes / kLineRate * 1000.0,
        f.sent, f.sent / kLineRate * 1000.0, f.bytes / ((r - f.pauses - f.latency_total) / 1000.0));
    std::printf(
        "FIGURE|3 sequences|%s: wall time vs floor|%.0f ms vs %.0f ms: %+.1f %%|<= +2 %%|%s|"
        "median of %d, range %.0f-%.0f ms; reference client %.0f ms (%+.1f %% over the floor), "
        "Vardolin %+.1f %% over the reference; Vardolin's CPU %.1f ms\n",
        sequence.name, v, fl, over, over <= 2.0 ? "yes" : "NO", static_cast<int>(f.vardolin.size()),
        *vmin, *vmax, r, (r - fl) / fl * 100.0, over_ref, Median(f.cpu));
  }
  return 0;
}

}  // namespace
}  // namespace vardolin::bench

int main(int argc, char** argv) { return vardolin::bench::RunOffscreen(argc, argv, vardolin::bench::Run); }
