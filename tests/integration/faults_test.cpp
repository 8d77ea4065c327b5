// The unit's faults, through the real serial-port component: a silent unit,
// the device pulled under a running sequence and plugged in again, and the
// ports that cannot be opened at the chooser.

#include <gtest/gtest.h>

#include <algorithm>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include <QEventLoop>
#include <QTimer>
#include <QSerialPort>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "tests/support/as_root.h"
#include "tests/support/deadline.h"
#include "platform/com_port.h"
#include "platform/error.h"
#include "tests/integration/unit_rig.h"
#include "tests/platform/pty_peer.h"

namespace vardolin::integration {
using vardolin::testing::PtyPeer;
namespace {



// CPU time this process has used, in seconds.
double CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The program as it starts, against a pseudo-terminal that the test answers
// (or leaves silent) itself.
struct SilentUnit {
  TempDir dir;
  PtyPeer unit;
  ErrorLog errors;
  std::unique_ptr<Program> program;
  TForm1* form = nullptr;

  SilentUnit() {
    // The pseudo-terminal listed as a published simulator port.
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
    form->timer()->stop();  // the test ticks the timer itself
    EXPECT_TRUE(program->Start());
    EXPECT_EQ(unit.Read(5), "ATE\r\n");
    unit.Write("\r\nOK\r\n");
    EXPECT_TRUE(QTest::qWaitFor([this] { return program->state().DeviceReady; }, vardolin::testing::kDeadlineMs));
  }
};

TEST(IntegrationFaults, SilentUnitGreysTheButtonsAndIsOnlyAskedForItsRegistration) {
  SilentUnit rig;
  std::string asked;
  std::vector<int> ticks_with_question;
  // The bar starts empty: the silence cycle runs from the first tick. Its
  // question goes out at tick 9 of each cycle; the one asked at tick 10
  // waits behind it (that of tick 11 is the same question, held once) and
  // goes out when the first has been given up, four quiet ticks on.
  const std::vector<int> expected_ticks{9, 13, 20, 24, 31};
  for (int tick = 1; tick <= 33; ++tick) {
    rig.form->Timer1Timer();
    const bool expected_now = std::find(expected_ticks.begin(), expected_ticks.end(), tick) !=
                              expected_ticks.end();
    const std::string got = rig.unit.Read(10, expected_now ? 2000 : 30);
    if (!got.empty()) ticks_with_question.push_back(tick);
    asked += got;
  }
  EXPECT_EQ(ticks_with_question, expected_ticks);
  std::string expected;
  for (std::size_t i = 0; i < expected_ticks.size(); ++i) expected += "AT+CREG?\r\n";
  EXPECT_EQ(asked, expected);
  for (const char* b : {"LoadPHONE", "SavePhone", "ButtonDeletePhone", "ButtonLoadSMS",
                        "ButtonSaveSMS", "ButtonDeleteSMS"}) {
    EXPECT_FALSE(rig.form->control(b)->isEnabled()) << b;
  }
  EXPECT_TRUE(rig.errors.messages().empty());
}

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// A unit that sends a line without end: 100 MB without a carriage return.
// The line is cut at its bound, memory stays bounded, the window keeps
// taking events, and the line that follows is taken whole.
TEST(IntegrationFaults, RunawayLineKeepsMemoryBoundedAndTheNextLineIsTaken) {
#if defined(__SANITIZE_ADDRESS__)
  constexpr std::size_t kFlood = std::size_t{20} << 20;  // the sanitizer build is slower
#else
  constexpr std::size_t kFlood = std::size_t{100} << 20;
#endif
  SilentUnit rig;
  const long before = ResidentKiB();
  std::atomic<bool> written{false};
  std::thread unit([&] {
    // A blocking writer: the terminal holds it back while the program reads.
    const int fd = ::dup(rig.unit.master());
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const std::string chunk(1 << 16, 'x');
    for (std::size_t sent = 0; sent < kFlood;) {
      const ssize_t n = ::write(fd, chunk.data(), chunk.size());
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    const std::string tail = "\r\n+CSQ: 20,99\r\n";
    (void)!::write(fd, tail.data(), tail.size());
    ::close(fd);
    written = true;
  });
  int timer_events = 0;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] { ++timer_events; });
  probe.start(100);
  long peak = before;
  // A plain event loop, as the program runs one: QTest's waits sleep
  // between their turns, which would hold the line back.
  bool taken = false;
  QEventLoop loop;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    peak = std::max(peak, ResidentKiB());
    taken = written && rig.form->Smeter->Value() == 20;
    if (taken) loop.quit();
  });
  watch.start(50);
  QTimer::singleShot(300000, &loop, &QEventLoop::quit);
  loop.exec();
  unit.join();
  EXPECT_TRUE(taken) << "the line after the runaway one was not taken";
  EXPECT_GT(timer_events, 0) << "the window took no timer event while the line came";
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(peak - before, 100 * 1024) << "resident memory grew by " << (peak - before) << " KiB";
#endif
  // The log's rows as it shows them: the unit's lines and the program's
  // notes in brackets.
  const std::vector<std::string> lines = [&] {
    std::vector<std::string> out;
    const auto* monitor = rig.form->findChild<MonitorView*>("Monitor");
    if (monitor == nullptr) return out;
    for (std::size_t row = 0; row < monitor->RowCount(); ++row)
      out.push_back(monitor->RowText(row).toStdString());
    return out;
  }();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], "[line too long: cut at 4096 bytes]");
  EXPECT_EQ(lines[lines.size() - 2], std::string(LineReceiver::kMaxLine, 'x'));
  EXPECT_EQ(lines.back(), "+CSQ: 20,99");
  EXPECT_TRUE(rig.errors.messages().empty());
}

TEST(IntegrationFaults, PulledDeviceIsReportedOnceAndTheLinkComesBack) {
  UnitRig rig(CardWith({{1, {"112", "MASTER1"}}}), {"--port-name", "unit"});
  TForm1& form = rig.form();
  rig.SetText("MASTER1", "+420601111111");

  // Save PBook, and pull the device after a few steps.
  const int oks = rig.Oks();
  rig.Click("SavePhone");
  ASSERT_TRUE(UnitRig::WaitFor([&] { return rig.Oks() >= oks + 4; }));
  rig.KillUnit();
  ASSERT_TRUE(UnitRig::WaitFor([&] { return !rig.errors().empty(); }));
  EXPECT_NE(rig.errors()[0].find("was lost"), std::string::npos) << rig.errors()[0];

  // While it is gone: no error per send, no log lines, no busy loop.
  const std::size_t log_lines = rig.MonitorLines().size();
  const double cpu_before = CpuSeconds();
  for (int tick = 0; tick < 22; ++tick) {
    form.Timer1Timer();
    QTest::qWait(20);
  }
  QTest::qWait(1000);
  EXPECT_LT(CpuSeconds() - cpu_before, 1.0) << "the program spins while the device is gone";
  EXPECT_EQ(rig.errors().size(), 1u);
  EXPECT_EQ(rig.MonitorLines().size(), log_lines);

  // The device comes back under the same name: the link works again.
  rig.StartUnit(CardWith({}));
  ASSERT_TRUE(UnitRig::WaitFor([&] { return rig.port().IsOpen() && rig.state().DeviceReady; }));
  // The silence cycle asks for the registration once StallTicks passes 8.
  while (rig.state().StallTicks <= 8) form.Timer1Timer();
  form.Timer1Timer();
  (void)UnitRig::WaitFor([&] { return form.SynchroValue() == 27; });
  EXPECT_EQ(form.SynchroValue(), 27);  // "+CREG: 0,1" from the unit refilled the bar
  EXPECT_EQ(rig.errors().size(), 1u);
}

// Runs `body` in a child process as user nobody, with the supplementary
// groups `groups` only; returns what it wrote.
std::string AsNobody(const std::function<std::string()>& body,
                     const std::vector<gid_t>& groups = {}) {
  return unitsim::testing::RunAs(65534, body, groups);
}
constexpr const char* kNotNobody = "could not become uid 65534";

// Opens the unit's port as user nobody, as the program of a technician
// without root rights does, and returns the error it gave. The device is
// listed as the system lists a serial device.
std::string OpenAsNobody(const PtyPeer& unit, const std::vector<gid_t>& groups = {}) {
  const std::string device = unit.device();
  return AsNobody([&] {
    ComPort port(nullptr, [](const std::vector<PortEntry>& e) -> std::optional<int> {
      return e.empty() ? std::nullopt : std::optional<int>(e.back().number);
    }, PortSources{[device] { return std::vector<SerialDevice>{{device, {}, {}, {}, {}, {}, 0}}; },
                   {}, {}});
    try {
      port.PutString("ATE\r\n");
      return std::string("opened");
    } catch (const PortError& e) {
      return std::string(e.what());
    }
  }, groups);
}

std::string GroupName(gid_t gid) {
  const group* entry = ::getgrgid(gid);
  return entry ? entry->gr_name : std::to_string(gid);
}

TEST(IntegrationFaults, PortWithoutPermissionNamesTheDevicesOwnGroup) {
  VARDOLIN_RUN_AS_ROOT("it gives the port other groups and opens it as user nobody");
  const gid_t dialout = 20, uucp = 10;
  const struct {
    const char* what;
    gid_t group;
    mode_t mode;
    std::vector<gid_t> nobody_has;
    std::vector<std::string> says;
    std::vector<std::string> never;
  } cases[] = {
      {"the usual serial device", dialout, 0660, {},
       {"group " + GroupName(dialout), "sudo usermod -aG " + GroupName(dialout) + " $USER"}, {}},
      {"another group", uucp, 0660, {},
       {"group " + GroupName(uucp), "sudo usermod -aG " + GroupName(uucp) + " $USER"},
       {GroupName(dialout)}},
      {"group root", 0, 0660, {}, {"root alone", "ls -l"}, {"usermod"}},
      {"already in the group, which may not use it", dialout, 0600, {dialout},
       {"may not read and write", "ls -l"}, {"usermod"}},
  };
  for (const auto& c : cases) {
    PtyPeer unit;
    if (::chown(unit.device().c_str(), static_cast<uid_t>(-1), c.group) != 0 ||
        ::chmod(unit.device().c_str(), c.mode) != 0) {
      GTEST_SKIP() << "cannot give the test's pseudo-terminal a group: " << std::strerror(errno);
    }
    const std::string message = OpenAsNobody(unit, c.nobody_has);
    if (message == kNotNobody) GTEST_SKIP() << message;
    EXPECT_NE(message.find("permission denied"), std::string::npos) << c.what << ": " << message;
    for (const std::string& text : c.says)
      EXPECT_NE(message.find(text), std::string::npos) << c.what << ": " << message;
    for (const std::string& text : c.never)
      EXPECT_EQ(message.find(text), std::string::npos) << c.what << ": " << message;
  }
}

TEST(IntegrationFaults, PortHeldByAnotherProgramIsReportedBusy) {
  VARDOLIN_RUN_AS_ROOT("it opens the port as user nobody");
  PtyPeer unit;
  ::chmod(unit.device().c_str(), 0666);
  // Another program (a terminal program, a modem manager) holds the port
  // open for itself, as serial programs do (exclusive mode).
  QSerialPort other;
  other.setPortName(QString::fromStdString(unit.device()));
  ASSERT_TRUE(other.open(QIODevice::ReadWrite));
  const std::string message = OpenAsNobody(unit);
  if (message == kNotNobody) GTEST_SKIP() << message;
  EXPECT_NE(message.find("busy"), std::string::npos) << message;
}

}  // namespace
}  // namespace vardolin::integration
