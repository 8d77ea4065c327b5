// The serial-port component on real pseudo-terminals: auto-open through the
// chooser, the line settings, received-characters events (also around the
// nested event loop of a modal box, and against a flood), the errors a Linux
// user can act on, and a lost device that is only ever reopened as itself.

#include "tests/support/deadline.h"
#include "platform/com_port.h"
#include "platform/posix/open_failure.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/error.h"
#include "platform/guard.h"
#include "tests/platform/pty_peer.h"
#include "tests/support/as_root.h"
#include "tests/unitsim/sim_process.h"

namespace vardolin::testing {
namespace {

namespace fs = std::filesystem;
using unitsim::testing::SimProcess;

// The ports the component sees, as the test sets them up: serial devices,
// a by-id folder and simulators that it publishes itself.
struct TestSystem {
  QTemporaryDir dir;
  std::vector<SerialDevice> devices;
  std::vector<PublishedPort> published;

  TestSystem() {
    fs::create_directory(by_id());
    fs::create_directory(sims());
  }
  std::string by_id() const { return dir.path().toStdString() + "/by-id"; }
  std::string sims() const { return dir.path().toStdString() + "/sims"; }
  PortSources sources() {
    return {[this] { return devices; }, [this] { return ListByIdLinks(by_id()); },
            [this] { return published; }};
  }
  // As a simulator does it: the link made anew, pointing at its device.
  void Publish(const std::string& name, const std::string& device) {
    Unpublish(name);
    fs::create_symlink(device, sims() + "/" + name);
    published.push_back({sims() + "/" + name, device});
  }
  void Unpublish(const std::string& name) {
    std::error_code ec;
    fs::remove(sims() + "/" + name, ec);
    std::erase_if(published, [&](const PublishedPort& p) { return p.link == sims() + "/" + name; });
  }
  // As udev does it for an adapter that is plugged in or pulled.
  void LinkById(const std::string& name, const std::string& device) {
    UnlinkById(name);
    fs::create_symlink(device, by_id() + "/" + name);
  }
  void UnlinkById(const std::string& name) {
    std::error_code ec;
    fs::remove(by_id() + "/" + name, ec);
  }
};

// The chooser answered by the test: records the list it was shown.
struct ScriptedChooser {
  std::optional<int> answer;
  std::vector<PortEntry> shown;
  int calls = 0;
  ComPort::Chooser fn() {
    return [this](const std::vector<PortEntry>& entries) {
      shown = entries;
      ++calls;
      return answer;
    };
  }
};

int NumberOf(const std::vector<PortEntry>& entries, const std::string& device) {
  for (const auto& e : entries)
    if (e.device == device) return e.number;
  return 0;
}

ComPort::Chooser Picks(const std::string& device) {
  return [device](const std::vector<PortEntry>& e) -> std::optional<int> {
    return NumberOf(e, device);
  };
}

TEST(ComPort, FirstSendOpensThroughTheChooserAndWritesTheBytes) {
  TestSystem system;
  PtyPeer unit;
  system.Publish("sim-1", unit.device());
  ScriptedChooser chooser;
  ComPort port(nullptr, chooser.fn(), system.sources());
  // The chooser is asked with the simulator's port listed; cancel it first.
  chooser.answer = std::nullopt;
  EXPECT_THROW(port.PutString("ATE\r\n"), PortError);
  const int number = NumberOf(chooser.shown, unit.device());
  ASSERT_NE(number, 0);
  EXPECT_EQ(port.ComNumber(), 0);
  EXPECT_FALSE(port.IsOpen());

  chooser.answer = number;
  port.PutString("ATE\r\n");
  EXPECT_EQ(port.ComNumber(), number);
  EXPECT_TRUE(port.IsOpen());  // the pty refuses DTR/RTS: not an error
  EXPECT_EQ(unit.Read(5), "ATE\r\n");
  port.PutString("AT\r\n");  // already open: the chooser is not shown again
  EXPECT_EQ(chooser.calls, 2);
  EXPECT_EQ(unit.Read(4), "AT\r\n");
  EXPECT_EQ(port.OpenedIdentity().kind, PortKind::kSimulator);
  EXPECT_EQ(port.OpenedIdentity().simulator_link, system.sims() + "/sim-1");
  EXPECT_EQ(port.Device(), system.sims() + "/sim-1");
}

TEST(ComPort, FailuresLeaveThePortClosedWithAMessageToActOn) {
  {
    TestSystem system;
    ScriptedChooser chooser;
    ComPort port(nullptr, chooser.fn(), system.sources());
    try {
      port.PutString("ATE\r\n");
      FAIL() << "no error";
    } catch (const PortError& e) {
      EXPECT_NE(std::string(e.what()).find("No serial port found"), std::string::npos);
    }
    EXPECT_FALSE(port.IsOpen());
  }
  {
    // The device goes away while the chooser is open.
    TestSystem system;
    auto unit = std::make_unique<PtyPeer>();
    const std::string device = unit->device();
    system.Publish("sim-gone", device);
    ComPort port(nullptr, [&](const std::vector<PortEntry>& entries) -> std::optional<int> {
      const int n = NumberOf(entries, device);
      unit.reset();  // the pseudo-terminal disappears
      system.Unpublish("sim-gone");
      return n;
    }, system.sources());
    try {
      port.PutString("ATE\r\n");
      FAIL() << "opened a device that is gone";
    } catch (const PortError& e) {
      EXPECT_NE(std::string(e.what()).find("gone"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(port.IsOpen());
    EXPECT_NE(port.ComNumber(), 0);  // a failed opening keeps the chosen number
  }
  {
    // A device that is listed but does not open.
    TestSystem system;
    PtyPeer locked(false);
    system.devices = {{locked.device(), {}, {}, {}, {}, {}, 0}};
    ComPort port(nullptr, Picks(locked.device()), system.sources());
    try {
      port.PutString("ATE\r\n");
      FAIL() << "opened a locked pseudo-terminal";
    } catch (const PortError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Cannot open COM1 (" + locked.device() + "): ", 0), 0u)
          << e.what();
    }
    EXPECT_FALSE(port.IsOpen());
  }
}

TEST(ComPort, OpenFailureMessagesNameWhatToDo) {
  DeviceAccess dialout;  // the usual case: group dialout, rw for the group, user not in it
  dialout.group = "dialout";
  dialout.group_may_use = true;
  DeviceAccess uucp = dialout;
  uucp.group = "uucp";
  DeviceAccess added = dialout;  // usermod done, no new login yet
  added.account_has_group = true;
  DeviceAccess member = dialout;
  member.session_has_group = true;
  member.account_has_group = true;
  DeviceAccess root_only;
  root_only.group = "root";
  root_only.group_is_root = true;
  root_only.group_may_use = true;
  DeviceAccess may_use = member;
  may_use.user_may_use = true;
  DeviceAccess owner_only = dialout;
  owner_only.group_may_use = false;
  const struct {
    const char* what;
    QSerialPort::SerialPortError error;
    int saved_errno;
    DeviceAccess access;
    std::vector<std::string> says;
    std::vector<std::string> never;
  } cases[] = {
      {"the device's group", QSerialPort::PermissionError, EACCES, dialout,
       {"permission denied", "group dialout", "sudo usermod -aG dialout $USER", "log out and in"},
       {}},
      {"another group", QSerialPort::PermissionError, EACCES, uucp,
       {"group uucp", "sudo usermod -aG uucp $USER"}, {"dialout"}},
      {"added but not logged in again", QSerialPort::PermissionError, EACCES, added,
       {"dialout", "log out and in"}, {"usermod"}},
      {"already in the group", QSerialPort::PermissionError, EACCES, member,
       {"permission denied", "ls -l /dev/ttyUSB0", "AppArmor"}, {"usermod", "dialout"}},
      {"group root", QSerialPort::PermissionError, EACCES, root_only,
       {"root alone", "ls -l /dev/ttyUSB0"}, {"usermod", "group root"}},
      {"no access for the group", QSerialPort::PermissionError, EACCES, owner_only,
       {"may not read and write", "ls -l /dev/ttyUSB0"}, {"usermod", "dialout"}},
      {"nothing known of the device", QSerialPort::PermissionError, EPERM, {},
       {"permission denied", "ls -l"}, {"usermod"}},
      {"busy", QSerialPort::PermissionError, EBUSY, dialout, {"busy", "close that program"},
       {"usermod"}},
      {"busy, as Qt reports a held lock", QSerialPort::PermissionError, EPERM, may_use,
       {"busy"}, {"permission"}},
      {"gone", QSerialPort::DeviceNotFoundError, ENOENT, {}, {"gone", "plugged in"}, {}},
      {"anything else", QSerialPort::OpenError, EIO, {}, {"Input/output error"}, {}},
  };
  for (const auto& c : cases) {
    const std::string message =
        OpenFailureMessage("COM3", "/dev/ttyUSB0", c.error, c.saved_errno, c.access);
    EXPECT_EQ(message.rfind("Cannot open COM3 (/dev/ttyUSB0): ", 0), 0u) << c.what << ": " << message;
    for (const std::string& text : c.says)
      EXPECT_NE(message.find(text), std::string::npos) << c.what << ": " << message;
    for (const std::string& text : c.never)
      EXPECT_EQ(message.find(text), std::string::npos) << c.what << ": " << message;
  }
}

TEST(ComPort, DeviceAccessIsReadFromTheDevice) {
  PtyPeer unit;
  const std::string device = unit.device();
  if (::chown(device.c_str(), static_cast<uid_t>(-1), 20) != 0 || ::chmod(device.c_str(), 0660) != 0) {
    VARDOLIN_RUN_AS_ROOT("it gives its pseudo-terminal groups the user is not in");
    GTEST_SKIP() << "cannot give the test's own pseudo-terminal a group: " << std::strerror(errno);
  }
  const DeviceAccess access = DeviceAccessOf(device);
  EXPECT_FALSE(access.group.empty());  // gid 20, "dialout" on Debian
  EXPECT_FALSE(access.group_is_root);
  EXPECT_TRUE(access.group_may_use);
  EXPECT_TRUE(access.user_may_use);  // the test owns it
  ASSERT_EQ(::chmod(device.c_str(), 0600), 0);
  EXPECT_FALSE(DeviceAccessOf(device).group_may_use);
  ASSERT_EQ(::chown(device.c_str(), static_cast<uid_t>(-1), 0), 0);
  EXPECT_TRUE(DeviceAccessOf(device).group_is_root);
  EXPECT_TRUE(DeviceAccessOf("/nonexistent/tty").group.empty());
}

// A port opened on a published pseudo-terminal that the test answers.
struct OpenPort {
  TestSystem system;
  PtyPeer unit;
  ComPort port;
  OpenPort() : port(nullptr, Picks(unit.device()), system.sources()) {
    system.Publish("sim-1", unit.device());
    port.PutString("AT\r\n");
    EXPECT_EQ(unit.Read(4), "AT\r\n");
  }
};

TEST(ComPort, AnnouncesReceivedBytesAndKeepsWhatAHandlerLeftUnread) {
  OpenPort rig;
  std::string read;
  int events = 0;
  bool fail_once = true;
  QObject::connect(&rig.port, &ComPort::TriggerAvail, [&](std::uint16_t count) {
    ++events;
    Guarded([&] {
      for (std::uint16_t i = 0; i < count; ++i) {
        const char c = static_cast<char>(rig.port.GetChar());
        read += c;
        if (c == '!' && fail_once) {
          fail_once = false;
          throw Error("handler failed");
        }
      }
    });
  });
  std::vector<std::string> errors;
  SetErrorReporter([&](const std::string& m) { errors.push_back(m); });
  rig.unit.Write("OK!\r\nrest");
  EXPECT_TRUE(QTest::qWaitFor([&] { return read == "OK!\r\nrest"; }, vardolin::testing::kDeadlineMs)) << read;
  EXPECT_EQ(errors, std::vector<std::string>{"handler failed"});
  EXPECT_GE(events, 2);
  SetErrorReporter({});
}

// Runs a modal message box, as the error box does inside a handler, until
// `done` holds (or a generous deadline passes).
void ModalBoxUntil(const std::function<bool()>& done) {
  QMessageBox box(QMessageBox::Critical, "Vardolin", "error", QMessageBox::Ok);
  QTimer poll;
  QElapsedTimer since;
  since.start();
  QObject::connect(&poll, &QTimer::timeout, &box, [&] {
    if (done() || since.elapsed() > 20000) box.done(0);
  });
  poll.start(5);
  box.exec();
}

TEST(ComPort, BytesThatArriveWhileAModalBoxIsOpenAreAnnouncedWhenItCloses) {
  // Where in the handler the box opens: before it reads its bytes, between
  // them, after the last one.
  for (const std::size_t box_after : {std::size_t{0}, std::size_t{3}, std::size_t{6}}) {
    SCOPED_TRACE("box after " + std::to_string(box_after) + " bytes");
    OpenPort rig;
    std::string read;
    bool boxed = false;
    QObject::connect(&rig.port, &ComPort::TriggerAvail, [&](std::uint16_t count) {
      for (std::uint16_t i = 0; i < count; ++i) {
        if (read.size() == box_after && !boxed) {
          boxed = true;
          // More bytes come while the box is open.
          const qsizetype waiting = rig.port.Waiting();
          rig.unit.Write("+CSQ: 17,99\r\n");
          ModalBoxUntil([&] { return rig.port.Waiting() >= waiting + 13; });
        }
        read += static_cast<char>(rig.port.GetChar());
      }
      if (read.size() == box_after && !boxed) {
        boxed = true;
        rig.unit.Write("+CSQ: 17,99\r\n");
        ModalBoxUntil([&] { return rig.port.Waiting() >= 13; });
      }
    });
    rig.unit.Write("OK\r\n\r\n");
    // Nothing else arrives: the bytes of the box's time must be announced
    // on their own, each read once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return read.size() >= 19; }, vardolin::testing::kDeadlineMs)) << read;
    QTest::qWait(50);
    EXPECT_EQ(read, "OK\r\n\r\n+CSQ: 17,99\r\n");
    EXPECT_TRUE(boxed);
    EXPECT_EQ(rig.port.Waiting(), 0);
  }
}

TEST(ComPort, ReceiveBufferIsBoundedAndHoldsTheDeviceBack) {
  OpenPort rig;
  // The unit floods the line without a pause; the handler does not keep up
  // (it reads nothing) until the test lets it.
  bool reading = false;
  std::string read;
  qsizetype most_waiting = 0;
  QObject::connect(&rig.port, &ComPort::TriggerAvail, [&](std::uint16_t count) {
    most_waiting = std::max(most_waiting, rig.port.Waiting());
    if (!reading) return;
    for (std::uint16_t i = 0; i < count; ++i) read += static_cast<char>(rig.port.GetChar());
  });
  const std::size_t total = 2 * 1024 * 1024;
  auto byte_at = [](std::size_t i) { return static_cast<char>('A' + (i * 7 + i / 251) % 26); };
  std::string flood(total, '\0');
  for (std::size_t i = 0; i < total; ++i) flood[i] = byte_at(i);
  ::fcntl(rig.unit.master(), F_SETFL, ::fcntl(rig.unit.master(), F_GETFL) | O_NONBLOCK);
  std::size_t written = 0;
  int refused_in_a_row = 0;
  // Writes until the device takes no more; counts the turns in a row in
  // which it took nothing.
  auto write_some = [&] {
    bool took = false;
    while (written < total) {
      const ssize_t n = ::write(rig.unit.master(), flood.data() + written,
                                std::min<std::size_t>(total - written, 16384));
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
      took = true;
    }
    refused_in_a_row = took ? 0 : refused_in_a_row + 1;
  };
  // The writer is held back: the device takes nothing more, however long
  // the event loop runs, long before the whole flood is written.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    write_some();
    return refused_in_a_row >= 30;
  }, 60000));
  EXPECT_LT(written, total / 2);
  EXPECT_EQ(rig.port.Waiting(), kReceiveLimit + kSerialReadBuffer);
  EXPECT_LE(most_waiting, kReceiveLimit + kSerialReadBuffer);

  // The handler catches up: every byte arrives, once and in order.
  reading = true;
  rig.port.AnnounceWaiting();
  ASSERT_TRUE(QTest::qWaitFor([&] {
    if (written < total) write_some();
    return read.size() >= total;
  }, 120000)) << read.size() << " of " << total;
  EXPECT_EQ(read.size(), total);
  EXPECT_TRUE(read == flood) << "the bytes read differ from the bytes sent";
  EXPECT_LE(most_waiting, kReceiveLimit + kSerialReadBuffer);
}

// Records LinkLost and LinkRestored, and what the port was at each.
struct LinkEvents {
  std::vector<std::string> lost;
  int restored = 0;
  bool open_at_lost = true;
  bool open_at_restored = false;
  // Written from the LinkRestored handler, as the engine sends "ATE" first.
  std::string first_command = "ATE\r\n";
  explicit LinkEvents(ComPort& port) {
    QObject::connect(&port, &ComPort::LinkLost, [this, &port](const std::string& message) {
      lost.push_back(message);
      open_at_lost = port.IsOpen();
      EXPECT_TRUE(port.IsLost());
    });
    QObject::connect(&port, &ComPort::LinkRestored, [this, &port] {
      ++restored;
      open_at_restored = port.IsOpen();
      EXPECT_FALSE(port.IsLost());
      port.PutString(first_command);
    });
  }
};

// New pseudo-terminals until one gets `device` back (the system hands out
// the lowest free number); all of them stay open, to be watched.
struct Recycled {
  std::vector<std::unique_ptr<PtyPeer>> ptys;
  PtyPeer* same = nullptr;
  explicit Recycled(const std::string& device) {
    for (int i = 0; i < 64 && !same; ++i) {
      ptys.push_back(std::make_unique<PtyPeer>());
      if (ptys.back()->device() == device) same = ptys.back().get();
    }
  }
  // None of them receives a byte while the component looks for its device
  // a few times.
  bool Untouched() {
    QTest::qWait(3 * kReconnectIntervalMs + 500);
    for (auto& p : ptys)
      if (!p->Untouched(10)) return false;
    return true;
  }
};

TEST(ComPort, SimulatorLinkPublishedAnewIsReopenedAndTheLinkComesFirst) {
  TestSystem system;
  auto unit = std::make_unique<PtyPeer>();
  system.Publish("sim-1", unit->device());
  ComPort port(nullptr, Picks(unit->device()), system.sources());
  port.PutString("ATE\r\n");
  ASSERT_EQ(unit->Read(5), "ATE\r\n");
  LinkEvents events(port);

  unit.reset();  // the simulator stops
  ASSERT_TRUE(QTest::qWaitFor([&] { return !events.lost.empty(); }, vardolin::testing::kDeadlineMs));
  EXPECT_FALSE(events.open_at_lost);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_NE(events.lost[0].find("was lost"), std::string::npos) << events.lost[0];
  EXPECT_NE(events.lost[0].find("simulator port sim-1"), std::string::npos) << events.lost[0];
  // Sends while the device is gone go nowhere, without an error per send.
  EXPECT_NO_THROW(port.PutString("AT+CREG?\r\n"));
  EXPECT_NO_THROW(port.PutString("AT+CREG?\r\n"));

  // It comes back under the same name.
  PtyPeer back;
  system.Publish("sim-1", back.device());
  ASSERT_TRUE(QTest::qWaitFor([&] { return events.restored == 1; }, vardolin::testing::kDeadlineMs));
  EXPECT_TRUE(events.open_at_restored);
  port.PutString("AT\r\n");
  // The first bytes on the device are those of the LinkRestored handler;
  // nothing sent while it was lost.
  EXPECT_EQ(back.Read(9), "ATE\r\nAT\r\n");
  EXPECT_TRUE(back.Untouched(100));
  EXPECT_EQ(events.lost.size(), 1u);
}

TEST(ComPort, AdapterIsReopenedByItsByIdNameNeverByItsOldPath) {
  TestSystem system;
  auto adapter = std::make_unique<PtyPeer>();
  const std::string old_device = adapter->device();
  const std::string name = "usb-Kestrune_Cable_KC0001-if00-port0";
  system.LinkById(name, old_device);
  ComPort port(nullptr, Picks(old_device), system.sources());
  port.PutString("ATE\r\n");
  ASSERT_EQ(adapter->Read(5), "ATE\r\n");
  EXPECT_EQ(port.OpenedIdentity().by_id, system.by_id() + "/" + name);
  EXPECT_EQ(port.Device(), system.by_id() + "/" + name);
  LinkEvents events(port);

  // Pulled: udev removes the link, and the old path goes to a terminal.
  adapter.reset();
  system.UnlinkById(name);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !events.lost.empty(); }, vardolin::testing::kDeadlineMs));
  EXPECT_NE(events.lost[0].find("USB adapter " + name), std::string::npos) << events.lost[0];
  Recycled terminal(old_device);
  port.PutString("AT+CREG?\r\n");
  EXPECT_TRUE(terminal.Untouched());
  EXPECT_EQ(events.restored, 0);

  // Plugged in again (as another device node): reopened by its name.
  PtyPeer back;
  system.LinkById(name, back.device());
  ASSERT_TRUE(QTest::qWaitFor([&] { return events.restored == 1; }, vardolin::testing::kDeadlineMs));
  EXPECT_TRUE(events.open_at_restored);
  EXPECT_EQ(back.Read(5), "ATE\r\n");
  EXPECT_TRUE(terminal.Untouched());
}

TEST(ComPort, AdapterIsReopenedByItsSerialNumberNotByAnotherAdapterAtItsPath) {
  TestSystem system;
  auto adapter = std::make_unique<PtyPeer>();
  const std::string old_device = adapter->device();
  auto listed = [](const std::string& path, const std::string& serial) {
    return SerialDevice{path, "FTDI", "FT232R USB UART", serial, 0x0403, 0x6001, 0};
  };
  system.devices = {listed(old_device, "A1")};
  ComPort port(nullptr, Picks(old_device), system.sources());
  port.PutString("ATE\r\n");
  ASSERT_EQ(adapter->Read(5), "ATE\r\n");
  LinkEvents events(port);

  adapter.reset();
  system.devices.clear();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !events.lost.empty(); }, vardolin::testing::kDeadlineMs));
  EXPECT_NE(events.lost[0].find("serial number A1"), std::string::npos) << events.lost[0];
  // Another adapter of the same kind gets the old path.
  Recycled other(old_device);
  if (other.same) system.devices = {listed(old_device, "B2")};
  EXPECT_TRUE(other.Untouched());
  EXPECT_EQ(events.restored, 0);

  // The first one is plugged in again, under a new path.
  PtyPeer back;
  system.devices.push_back(listed(back.device(), "A1"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return events.restored == 1; }, vardolin::testing::kDeadlineMs));
  EXPECT_EQ(back.Read(5), "ATE\r\n");
  EXPECT_TRUE(other.Untouched());
}

TEST(ComPort, DeviceWithoutIdentityIsNotReopenedAtAll) {
  TestSystem system;
  auto device = std::make_unique<PtyPeer>();
  const std::string path = device->device();
  system.devices = {{path, {}, {}, {}, {}, {}, 0}};  // like /dev/ttyS0
  ComPort port(nullptr, Picks(path), system.sources());
  port.PutString("ATE\r\n");
  ASSERT_EQ(device->Read(5), "ATE\r\n");
  EXPECT_FALSE(port.OpenedIdentity().Stable());
  LinkEvents events(port);

  device.reset();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !events.lost.empty(); }, vardolin::testing::kDeadlineMs));
  EXPECT_NE(events.lost[0].find("does not reconnect by itself"), std::string::npos)
      << events.lost[0];
  EXPECT_NE(events.lost[0].find("start it again"), std::string::npos) << events.lost[0];
  // The same path comes back, listed as before: still not opened.
  Recycled same_path(path);
  port.PutString("AT+CREG?\r\n");
  EXPECT_TRUE(same_path.Untouched());
  EXPECT_EQ(events.restored, 0);
  EXPECT_FALSE(port.IsOpen());
}

// kestrune-sim publishing in a folder of the test's, under a fixed name.
struct RealSimulator {
  QTemporaryDir dir;
  std::string folder() const { return dir.path().toStdString() + "/ports"; }
  std::vector<std::string> args() const {
    return {"--publish-dir", folder(), "--port-name", "unit"};
  }
};

TEST(ComPort, KilledSimulatorIsNeverReopenedAndItsRecycledTerminalGetsNothing) {
  RealSimulator rig;
  auto sim = std::make_unique<SimProcess>(rig.args());
  const std::string device = sim->device();
  ASSERT_FALSE(device.empty());
  ComPort port(nullptr, Picks(device), rig.folder());
  port.PutString("ATE\r\n");
  LinkEvents events(port);

  sim->Stop(SIGKILL);  // no chance to remove its link
  ASSERT_TRUE(QTest::qWaitFor([&] { return !events.lost.empty(); }, vardolin::testing::kDeadlineMs));
  EXPECT_TRUE(fs::is_symlink(rig.folder() + "/unit"));
  Recycled terminal(device);
  port.PutString("AT+CREG?\r\n");
  EXPECT_TRUE(terminal.Untouched());
  EXPECT_EQ(events.restored, 0);
  EXPECT_FALSE(port.IsOpen());
}

TEST(ComPort, SimulatorRestartedUnderTheSameNameIsReopened) {
  for (const int signal : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(signal == SIGTERM ? "stopped" : "killed");
    RealSimulator rig;
    auto sim = std::make_unique<SimProcess>(rig.args());
    ASSERT_FALSE(sim->device().empty());
    ComPort port(nullptr, Picks(sim->device()), rig.folder());
    std::string received;
    QObject::connect(&port, &ComPort::TriggerAvail, [&](std::uint16_t count) {
      for (std::uint16_t i = 0; i < count; ++i) received += static_cast<char>(port.GetChar());
    });
    port.PutString("ATE\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.find("OK\r\n") != std::string::npos; }, vardolin::testing::kDeadlineMs));
    LinkEvents events(port);

    sim->Stop(signal);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.lost.empty(); }, vardolin::testing::kDeadlineMs));
    sim = std::make_unique<SimProcess>(rig.args());
    ASSERT_FALSE(sim->device().empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.restored == 1; }, vardolin::testing::kDeadlineMs));
    EXPECT_TRUE(events.open_at_restored);
    // "ATE" went first (from the LinkRestored handler): the module, which
    // starts with echo on, answers the next command without echoing it.
    received.clear();
    port.PutString("AT+CSQ\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] {
      return received.find("+CSQ:") != std::string::npos &&
             received.find("OK\r\n", received.find("+CSQ:")) != std::string::npos;
    }, vardolin::testing::kDeadlineMs)) << received;
    EXPECT_EQ(received.find("AT+CSQ"), std::string::npos) << received;
    EXPECT_EQ(events.lost.size(), 1u);
  }
}

TEST(ComPort, LostDeviceIsReportedOnceWithoutABusyLoop) {
  OpenPort rig;
  LinkEvents events(rig.port);
  rig.unit.CloseMaster();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !events.lost.empty(); }, vardolin::testing::kDeadlineMs));
  QTest::qWait(300);
  EXPECT_EQ(events.lost.size(), 1u);
  EXPECT_FALSE(rig.port.IsOpen());
  EXPECT_EQ(rig.port.Waiting(), 0);
}

}  // namespace
}  // namespace vardolin::testing
