// The serial-port component on a real pseudo-terminal: auto-open through the
// chooser, the line settings, received-characters events, and the errors a
// Linux user can act on.

#include "platform/com_port.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "platform/error.h"
#include "platform/guard.h"
#include "tests/platform/pty_peer.h"

namespace vardolin::testing {
namespace {

// A folder where the test publishes its pseudo-terminals as a simulator does.
struct PublishFolder {
  QTemporaryDir dir;
  std::string path() const { return dir.path().toStdString(); }
  void Publish(const std::string& name, const std::string& device) {
    std::filesystem::create_symlink(device, path() + "/" + name);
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

TEST(ComPort, FirstSendOpensThroughTheChooserAndWritesTheBytes) {
  PublishFolder folder;
  PtyPeer unit;
  folder.Publish("sim-1", unit.device());
  ScriptedChooser chooser;
  ComPort port(nullptr, chooser.fn(), folder.path());
  // The chooser is asked with the simulator's port listed; answer with it.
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
}

TEST(ComPort, NumbersStayStableForTheRun) {
  PublishFolder folder;
  PtyPeer a, b;
  folder.Publish("sim-b", b.device());
  PortRegistry registry(folder.path());
  const auto first = registry.Scan();
  const int number_b = NumberOf(first, b.device());
  folder.Publish("sim-a", a.device());  // sorts before, but appears later
  const auto second = registry.Scan();
  EXPECT_EQ(NumberOf(second, b.device()), number_b);
  EXPECT_GT(NumberOf(second, a.device()), number_b);
  EXPECT_EQ(registry.DeviceOf(number_b), folder.path() + "/sim-b");
}

TEST(ComPort, FailuresLeaveThePortClosedWithAMessageToActOn) {
  PublishFolder folder;
  {
    ScriptedChooser chooser;
    chooser.answer = std::nullopt;
    ComPort port(nullptr, chooser.fn(), folder.path() + "/none");
    try {
      port.PutString("ATE\r\n");
      if (!chooser.shown.empty()) GTEST_SKIP() << "this machine has serial ports";
      FAIL() << "no error";
    } catch (const PortError& e) {
      if (chooser.shown.empty()) {
        EXPECT_NE(std::string(e.what()).find("No serial port found"), std::string::npos);
      }
    }
    EXPECT_FALSE(port.IsOpen());
  }
  {
    // The device goes away between the listing and the open.
    auto unit = std::make_unique<PtyPeer>();
    const std::string device = unit->device();
    folder.Publish("sim-gone", device);
    ScriptedChooser chooser;
    ComPort port(nullptr, [&](const std::vector<PortEntry>& entries) -> std::optional<int> {
      const int n = NumberOf(entries, device);
      unit.reset();  // the pseudo-terminal disappears
      return n;
    }, folder.path());
    try {
      port.PutString("ATE\r\n");
      FAIL() << "opened a device that is gone";
    } catch (const PortError& e) {
      EXPECT_NE(std::string(e.what()).find("gone"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(port.IsOpen());
    EXPECT_NE(port.ComNumber(), 0);  // a failed opening keeps the chosen number
  }
}

TEST(ComPort, OpenFailureMessagesNameWhatToDo) {
  EXPECT_NE(OpenFailureMessage("COM1", "/dev/ttyUSB0", QSerialPort::PermissionError, EACCES)
                .find("dialout"),
            std::string::npos);
  EXPECT_NE(OpenFailureMessage("COM1", "/dev/ttyUSB0", QSerialPort::PermissionError, EBUSY)
                .find("busy"),
            std::string::npos);
  EXPECT_NE(OpenFailureMessage("COM1", "/dev/ttyUSB0", QSerialPort::DeviceNotFoundError, ENOENT)
                .find("gone"),
            std::string::npos);
}

TEST(ComPort, AnnouncesReceivedBytesAndKeepsWhatAHandlerLeftUnread) {
  PublishFolder folder;
  PtyPeer unit;
  folder.Publish("sim-1", unit.device());
  ScriptedChooser chooser;
  chooser.answer = 0;
  ComPort port(nullptr, [&](const std::vector<PortEntry>& e) -> std::optional<int> {
    return NumberOf(e, unit.device());
  }, folder.path());
  port.PutString("AT\r\n");
  std::string read;
  int events = 0;
  bool fail_once = true;
  QObject::connect(&port, &ComPort::TriggerAvail, [&](std::uint16_t count) {
    ++events;
    Guarded([&] {
      for (std::uint16_t i = 0; i < count; ++i) {
        const char c = static_cast<char>(port.GetChar());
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
  unit.Write("OK!\r\nrest");
  EXPECT_TRUE(QTest::qWaitFor([&] { return read == "OK!\r\nrest"; }, 3000)) << read;
  EXPECT_EQ(errors, std::vector<std::string>{"handler failed"});
  EXPECT_GE(events, 2);
  SetErrorReporter({});
}

TEST(ComPort, LostDeviceIsReportedOnceAndTheLinkComesBackByItself) {
  PublishFolder folder;
  auto unit = std::make_unique<PtyPeer>();
  folder.Publish("sim-1", unit->device());
  ComPort port(nullptr, [&](const std::vector<PortEntry>& e) -> std::optional<int> {
    return NumberOf(e, unit->device());
  }, folder.path());
  port.PutString("ATE\r\n");
  ASSERT_EQ(unit->Read(5), "ATE\r\n");
  std::vector<std::string> lost;
  int restored = 0;
  QObject::connect(&port, &ComPort::LinkLost, [&](const std::string& m) { lost.push_back(m); });
  QObject::connect(&port, &ComPort::LinkRestored, [&] { ++restored; });

  unit.reset();  // the adapter is pulled
  ASSERT_TRUE(QTest::qWaitFor([&] { return !lost.empty(); }, 3000));
  EXPECT_FALSE(port.IsOpen());
  // Sends while the device is gone go nowhere, without an error per send.
  EXPECT_NO_THROW(port.PutString("AT+CREG?\r\n"));
  EXPECT_NO_THROW(port.PutString("AT+CREG?\r\n"));
  EXPECT_EQ(lost.size(), 1u);
  EXPECT_NE(lost[0].find("was lost"), std::string::npos) << lost[0];

  // The device comes back under the same name.
  PtyPeer back;
  std::filesystem::remove(folder.path() + "/sim-1");
  folder.Publish("sim-1", back.device());
  ASSERT_TRUE(QTest::qWaitFor([&] { return restored == 1; }, 5000));
  EXPECT_TRUE(port.IsOpen());
  port.PutString("AT\r\n");
  EXPECT_EQ(back.Read(4), "AT\r\n");
  EXPECT_EQ(lost.size(), 1u);
}

}  // namespace
}  // namespace vardolin::testing
