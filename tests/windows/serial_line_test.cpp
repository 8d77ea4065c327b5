// The serial-port component on the Win32 serial line (platform/win32/
// serial_line.cpp), against kestrune-sim units on COM ports of a wine
// prefix (tests/windows/with_simulators.sh): listing, opening, the bytes
// of an answer, and the unit's faults.
#include <QCoreApplication>
#include <algorithm>
#include <QElapsedTimer>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/com_port.h"
#include "platform/error.h"
#include "tests/support/deadline.h"

namespace vardolin {
namespace {

using vardolin::testing::kDeadlineMs;

// Runs the event loop until `done` holds; false after the deadline.
bool WaitFor(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > kDeadlineMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// A component on COM<number>, and everything it received.
struct Unit {
  explicit Unit(int number)
      : port(nullptr, [number](const std::vector<PortEntry>&) { return std::optional<int>(number); }) {
    QObject::connect(&port, &ComPort::TriggerAvail, [this](std::uint16_t count) {
      for (std::uint16_t i = 0; i < count; ++i) received += static_cast<char>(port.GetChar());
      ++announcements;
    });
    QObject::connect(&port, &ComPort::LinkLost, [this](const std::string& message) {
      lost_message = message;
      ++losses;
    });
  }
  // Sends a command and waits until the received bytes end in `end`.
  std::string Ask(const std::string& command, const std::string& end = "\r\nOK\r\n") {
    received.clear();
    port.PutString(command + "\r\n");
    EXPECT_TRUE(WaitFor([&] { return received.find(end) != std::string::npos; }))
        << "no " << end << " after " << command << "; received: " << received;
    return received;
  }

  ComPort port;
  std::string received;
  int announcements = 0;
  int losses = 0;
  std::string lost_message;
};

TEST(windows_SerialLine, ListsTheComPortsThatExistWithTheirOwnNumbers) {
  ComPort port;
  const std::vector<PortEntry> entries = port.ScanPorts();
  std::vector<int> numbers;
  for (const PortEntry& entry : entries) {
    numbers.push_back(entry.number);
    EXPECT_EQ(entry.open_path, "\\\\.\\COM" + std::to_string(entry.number));
    EXPECT_FALSE(entry.device.empty());
    EXPECT_GE(entry.number, 1);
    EXPECT_LE(entry.number, 50);
  }
  // Wine adds ports of its own for the machine's serial devices (COM1,
  // COM2 for /dev/ttyS0, /dev/ttyS1); those of the simulators are there
  // under their numbers, in ascending order.
  EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
  for (const int number : {5, 6, 7, 8, 9, 10}) {
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), number), numbers.end()) << number;
  }
  EXPECT_EQ(std::find(numbers.begin(), numbers.end(), 11), numbers.end());
}

TEST(windows_SerialLine, FirstSendOpensThePortAndTheAnswerComesWhole) {
  Unit unit(5);
  EXPECT_EQ(unit.port.ComNumber(), 0);  // until the first send asks the chooser
  unit.Ask("ATE");
  EXPECT_EQ(unit.port.ComNumber(), 5);  // echo off, so that the answers below are the unit's alone
  EXPECT_TRUE(unit.port.IsOpen());
  EXPECT_EQ(unit.port.Device(), "\\\\.\\COM5");
  const std::string phonebook = unit.Ask("AT+CPBR=1,100");
  EXPECT_NE(phonebook.find("+CPBR: 1,\"+420601234567\",145,\"MASTER1\""), std::string::npos);
  EXPECT_NE(phonebook.find("+CPBR: 6,\"*101#\",129,\"CRED\""), std::string::npos);
}

// The same answers, cut into random batches, slow, or followed by noise,
// give the same bytes of text.
TEST(windows_SerialLine, FaultyLinesGiveTheSameAnswers) {
  Unit clean(5);
  clean.Ask("ATE");
  const std::string expected = clean.Ask("AT+CPBR=1,100");
  for (const int number : {6, 7, 9}) {
    Unit unit(number);
    unit.Ask("ATE");
    const std::string answer = unit.Ask("AT+CPBR=1,100");
    // The noise bytes are neither CR nor printable: the text and the CRs
    // that end its lines stay.
    auto text = [](const std::string& bytes) {
      std::string kept;
      for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\r' || (byte >= 32 && byte < 127)) kept += c;
      }
      return kept;
    };
    if (number == 9) {
      EXPECT_EQ(text(answer), text(expected)) << "COM" << number;
    } else {
      EXPECT_EQ(answer, expected) << "COM" << number;
    }
  }
}

// A command without an answer holds nothing up: the next one is answered.
TEST(windows_SerialLine, CommandWithoutAnswerDoesNotBlockTheLine) {
  Unit unit(8);
  unit.Ask("ATE");
  unit.received.clear();
  unit.port.PutString("AT+CSQ\r\n");
  const std::string next = unit.Ask("AT+CREG?");
  EXPECT_EQ(next.find("+CSQ"), std::string::npos) << next;
  EXPECT_NE(next.find("+CREG: 0,1"), std::string::npos) << next;
}

TEST(windows_SerialLine, StoppedUnitIsReportedOnceAndNothingIsSentAfter) {
  Unit unit(10);
  unit.Ask("ATE");
  const char* control = std::getenv("VARDOLIN_SIM_CONTROL");
  ASSERT_NE(control, nullptr);
  std::ofstream(std::string(control) + "\\stop-10") << "stop\n";
  ASSERT_TRUE(WaitFor([&] { return unit.losses > 0; })) << "no loss reported";
  EXPECT_TRUE(unit.port.IsLost());
  EXPECT_FALSE(unit.port.IsOpen());
  EXPECT_NE(unit.lost_message.find("COM10"), std::string::npos) << unit.lost_message;
  // A wine COM port has no identity: it is not looked for again.
  EXPECT_NE(unit.lost_message.find("start it again to choose the port"), std::string::npos)
      << unit.lost_message;
  EXPECT_NO_THROW(unit.port.PutString("AT\r\n"));
  // Half a second of events: the loss is not reported again, and no reader
  // spins on the dead port.
  const int announcements = unit.announcements;
  QTest::qWait(500);
  EXPECT_EQ(unit.losses, 1);
  EXPECT_EQ(unit.announcements, announcements);
}

TEST(windows_SerialLine, PortThatDoesNotExistIsRefusedWithAMessage) {
  ComPort port(nullptr, [](const std::vector<PortEntry>&) { return std::optional<int>(42); });
  try {
    port.PutString("AT\r\n");
    ADD_FAILURE() << "no error";
  } catch (const PortError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot open COM42: there is no such port.");
  }
  EXPECT_FALSE(port.IsOpen());
}

}  // namespace
}  // namespace vardolin
