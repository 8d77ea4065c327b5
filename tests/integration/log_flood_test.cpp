// A unit that floods the line with empty lines, through the real serial-port
// component: MONITOR keeps every row up to its bound and lets the oldest go
// beyond it, so the resident set stays within the bound and the window goes
// on answering.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/integration/unit_rig.h"
#include "tests/platform/pty_peer.h"
#include "tests/support/deadline.h"
#include "ui/monitor_view.h"

namespace vardolin::integration {
using vardolin::testing::PtyPeer;
namespace {

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// The program as it starts, on a pseudo-terminal that the test writes to.
struct FloodedUnit {
  TempDir dir;
  PtyPeer unit;
  ErrorLog errors;
  std::unique_ptr<Program> program;
  TForm1* form = nullptr;

  FloodedUnit() {
    std::filesystem::create_directory(dir / "ports");
    std::filesystem::create_symlink(unit.device(), dir / "ports/unit");
    const PublishedPort published{dir / "ports/unit", unit.device()};
    ProgramOptions options;
    options.chooser = [](const std::vector<PortEntry>& e) -> std::optional<int> {
      return e.empty() ? std::nullopt : std::optional<int>(e.back().number);
    };
    options.sources =
        PortSources{{}, {}, [published] { return std::vector<PublishedPort>{published}; }};
    options.settings_path = dir / "vardolin.ini";
    program = std::make_unique<Program>(options);
    form = &program->form();
    form->timer()->stop();
    EXPECT_TRUE(program->Start());
    EXPECT_EQ(unit.Read(5), "ATE\r\n");
    unit.Write("\r\nOK\r\n");
    EXPECT_TRUE(QTest::qWaitFor([this] { return program->state().DeviceReady; },
                                vardolin::testing::kDeadlineMs));
  }
};

// 50 MB of bare carriage returns, with the MONITOR page shown: each is a row
// (an empty line), and far more of them than the bound holds.
TEST(IntegrationLogFlood, CarriageReturnFloodKeepsTheLogWithinItsBound) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer build is slower, and its allocator keeps freed memory
  // aside, so its resident set says nothing of the log's.
  constexpr std::size_t kFlood = std::size_t{10} << 20;
  std::printf("sanitizer build: %zu MB, the resident set is not checked\n", kFlood >> 20);
#else
  constexpr std::size_t kFlood = std::size_t{50} << 20;
#endif
  FloodedUnit rig;
  MonitorView* monitor = rig.form->Monitor;
  rig.form->show();
  rig.form->PageControl1->setCurrentWidget(rig.form->TabSheet1);
  const std::size_t received_before = monitor->ReceivedCount();
  const long before = ResidentKiB();
  std::atomic<bool> written{false};
  std::thread unit([&] {
    // A blocking writer: the terminal holds it back while the program reads.
    const int fd = ::dup(rig.unit.master());
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const std::string chunk(1 << 16, '\r');
    for (std::size_t sent = 0; sent < kFlood;) {
      const ssize_t n = ::write(fd, chunk.data(), std::min(chunk.size(), kFlood - sent));
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    const std::string tail = "\n+CSQ: 20,99\r\n";
    (void)!::write(fd, tail.data(), tail.size());
    ::close(fd);
    written = true;
  });
  int timer_events = 0;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] { ++timer_events; });
  probe.start(100);
  long peak = before;
  bool taken = false;
  // A plain event loop, as the program runs one.
  QEventLoop loop;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    peak = std::max(peak, ResidentKiB());
    taken = written && rig.form->Smeter->Value() == 20;
    if (taken) loop.quit();
  });
  watch.start(50);
  QTimer::singleShot(vardolin::testing::kDeadlineMs * 2, &loop, &QEventLoop::quit);
  loop.exec();
  unit.join();
  ASSERT_TRUE(taken) << "the line after the flood was not taken";
  EXPECT_GT(timer_events, 0) << "the window took no timer event while the flood came";
  // Every line was taken: the flood's, then the signal line.
  EXPECT_EQ(monitor->ReceivedCount() - received_before, kFlood + 1);
  EXPECT_EQ(monitor->RowText(monitor->RowCount() - 1), "+CSQ: 20,99");
  EXPECT_GT(monitor->log().FirstEntry(), 0u);
  EXPECT_LE(monitor->log().AllocatedBytes(), MonitorView::kLogBytes + (std::size_t{1} << 20));
  EXPECT_GT(monitor->log().KeptCount(LogDirection::kNote), 0u) << "no note of the rows that went";
  std::printf("resident set: %ld MB before, %ld MB at the most; the log takes %zu MB\n",
              before >> 10, peak >> 10, monitor->log().AllocatedBytes() >> 20);
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(peak - before, static_cast<long>((MonitorView::kLogBytes >> 10) * 9 / 8))
      << "resident memory grew by " << (peak - before) << " KiB";
#endif
  EXPECT_TRUE(rig.errors.messages().empty());
}

}  // namespace
}  // namespace vardolin::integration
