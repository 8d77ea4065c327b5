// The "Select Port" dialog: its texts, what each entry shows, the entry it
// preselects, and a list that follows the ports while the dialog is open
// (fake adapters, and a real simulator started meanwhile).

#include "tests/support/deadline.h"
#include "platform/port_chooser.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "platform/com_port.h"
#include "tests/unitsim/sim_process.h"

namespace vardolin::testing {
namespace {

using unitsim::testing::SimProcess;

// The sources read these vectors through this object at each call, so a test changes the system by
// editing them. The object must stay in place and outlive the registry that holds its sources. The
// by-id source is left empty here.
struct FakeSystem {
  std::vector<SerialDevice> devices;
  std::vector<PublishedPort> simulators;
  PortSources sources() {
    return {[this] { return devices; }, {}, [this] { return simulators; }};
  }
};

// Without maker, product, serial number or USB ids a device counts as a built-in UART, the least
// likely kind to be a unit.
SerialDevice Uart(const std::string& path) { return {path, {}, {}, {}, {}, {}, 0}; }
// The serial number is what ties an adapter to its COM number, and of several adapters the one
// with the largest appeared value is preselected.
SerialDevice Adapter(const std::string& path, const std::string& serial, std::int64_t appeared) {
  return {path, "FTDI", "FT232R USB UART", serial, 0x0403, 0x6001, appeared};
}

// Finds the list by its Qt object name and gives null if no combo box is called "Ports".
QComboBox* PortsOf(PortChooser& chooser) { return chooser.findChild<QComboBox*>("Ports"); }

// The items as (number, text).
std::vector<std::pair<int, std::string>> Items(QComboBox* ports) {
  std::vector<std::pair<int, std::string>> items;
  // The COM number travels as the item's data, apart from the text. It need not be the index plus
  // one once a port has gone.
  for (int i = 0; i < ports->count(); ++i)
    items.emplace_back(ports->itemData(i).toInt(), ports->itemText(i).toStdString());
  return items;
}

std::string Selected(QComboBox* ports) { return ports->currentText().toStdString(); }

TEST(PortChooser, ShowsItsTextsAndPreselectsTheLikeliestUnit) {
  FakeSystem system;
  system.devices = {Uart("/dev/ttyS0"), Adapter("/dev/ttyUSB0", "A1", 5)};
  system.simulators = {{"/run/kestrune-sim/sim-4711", "/dev/pts/7"}};
  PortRegistry registry(system.sources());
  const auto entries = registry.Scan();

  PortChooser chooser(entries);
  EXPECT_EQ(chooser.windowTitle(), "Select Port");
  std::vector<std::string> lines;
  // The search goes through the whole dialog, so a further label anywhere in it, or another order
  // of the two, fails the comparison.
  for (QLabel* label : chooser.findChildren<QLabel*>()) lines.push_back(label->text().toStdString());
  EXPECT_EQ(lines, (std::vector<std::string>{"The configured serial port is not valid.",
                                             "Please choose another port."}));
  auto* buttons = chooser.findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  std::vector<std::pair<std::string, QDialogButtonBox::ButtonRole>> shown;
  for (QAbstractButton* button : buttons->buttons()) {
    shown.emplace_back(button->text().toStdString(), buttons->buttonRole(button));
  }
  EXPECT_EQ(shown, (std::vector<std::pair<std::string, QDialogButtonBox::ButtonRole>>{
                       {"&OK", QDialogButtonBox::AcceptRole},
                       {"&Cancel", QDialogButtonBox::RejectRole}}));
  // value(0) gives null for an empty list where at(0) would assert, so a missing button ends in
  // the ASSERT below.
  auto* ok = qobject_cast<QPushButton*>(buttons->buttons().value(0));
  ASSERT_NE(ok, nullptr);
  EXPECT_TRUE(ok->isDefault());

  QComboBox* ports = PortsOf(chooser);
  ASSERT_NE(ports, nullptr);
  EXPECT_EQ(Items(ports), (std::vector<std::pair<int, std::string>>{
                              {1, "COM1  /dev/ttyS0"},
                              {2, "COM2  /dev/ttyUSB0  FTDI FT232R USB UART  0403:6001  serial A1"},
                              {3, "COM3  /dev/pts/7  kestrune-sim sim-4711"}}));
  // Not the first entry, the built-in UART that talks to nothing: the
  // adapter.
  EXPECT_EQ(ports->currentIndex(), 1);
  // The tooltip repeats the full text of the entry.
  EXPECT_EQ(ports->itemData(1, Qt::ToolTipRole).toString(), ports->itemText(1));

  chooser.show();
  // The key press needs a window that is really on screen, so the test waits for that first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
  QTest::keyClick(&chooser, Qt::Key_Return);  // OK is the default button
  // The result is the COM number, 2, and not the index of the selected entry, 1.
  EXPECT_EQ(chooser.Chosen(), 2);
}

TEST(PortChooser, CancelAndAnEmptyListChooseNothing) {
  {
    // With no entries there is nothing to take, so even Return on the default button must give no
    // number.
    PortChooser chooser({});
    chooser.show();
    QTest::keyClick(&chooser, Qt::Key_Return);
    EXPECT_EQ(chooser.Chosen(), std::nullopt);
  }
  {
    FakeSystem system;
    // Here a port is listed and preselected, which shows that Escape discards a selection that OK
    // would have returned.
    system.devices = {Uart("/dev/ttyS0")};
    PortRegistry registry(system.sources());
    PortChooser chooser(registry.Scan());
    chooser.show();
    QTest::keyClick(&chooser, Qt::Key_Escape);
    EXPECT_EQ(chooser.Chosen(), std::nullopt);
  }
}

// The buttons themselves: Cancel rejects even with a port selected, OK
// takes the selected port.
TEST(PortChooser, CancelRejectsAndOkTakesTheSelectedPort) {
  // Each round builds a new dialog, since the first click already ends the one it is made in.
  for (const auto& [role, chosen] :
       {std::pair{QDialogButtonBox::RejectRole, std::optional<int>()},
        std::pair{QDialogButtonBox::AcceptRole, std::optional<int>(1)}}) {
    FakeSystem system;
    system.devices = {Uart("/dev/ttyS0")};
    PortRegistry registry(system.sources());
    PortChooser chooser(registry.Scan());
    chooser.show();
    auto* buttons = chooser.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QAbstractButton* button = nullptr;
    for (QAbstractButton* b : buttons->buttons()) {
      // The button is found by its role, because the order of buttons in a dialog box depends on
      // the platform's style.
      if (buttons->buttonRole(b) == role) button = b;
    }
    ASSERT_NE(button, nullptr) << role;
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(chooser.Chosen(), chosen) << button->text().toStdString();
  }
}

TEST(PortChooser, TheListFollowsThePortsWhileItIsOpen) {
  FakeSystem system;
  system.devices = {Uart("/dev/ttyS0")};
  system.simulators = {{"/run/kestrune-sim/sim-1", "/dev/pts/3"}};
  PortRegistry registry(system.sources());
  // The second argument is how the open dialog reads the ports again. It uses the same registry as
  // the first scan, since the numbers given so far are kept there; the registry is declared first
  // so that it outlives the dialog.
  PortChooser chooser(registry.Scan(), [&] { return registry.Scan(); });
  QComboBox* ports = PortsOf(chooser);
  chooser.show();
  EXPECT_EQ(Selected(ports), "COM2  /dev/pts/3  kestrune-sim sim-1");

  // An adapter is plugged in: listed, and selected while the technician
  // has not picked anything.
  system.devices.push_back(Adapter("/dev/ttyUSB0", "A1", 100));
  // qWaitFor runs the event loop, without which the open dialog could not refresh. It returns as
  // soon as the count is right, so the deadline only bounds a failure.
  ASSERT_TRUE(QTest::qWaitFor([&] { return ports->count() == 3; }, vardolin::testing::kDeadlineMs));
  // rfind with position 0 is a test for the beginning of the text: it gives 0 if the text starts
  // so, and npos otherwise.
  EXPECT_EQ(Selected(ports).rfind("COM3  /dev/ttyUSB0", 0), 0u) << Selected(ports);

  // A second adapter, plugged later, is the likelier one.
  system.devices.push_back(Adapter("/dev/ttyUSB1", "B2", 200));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ports->count() == 4; }, vardolin::testing::kDeadlineMs));
  EXPECT_EQ(Selected(ports).rfind("COM4  /dev/ttyUSB1", 0), 0u) << Selected(ports);

  // The technician picks the simulator; what appears next leaves his pick.
  ports->setFocus();
  // Home goes to COM1 and Down to COM2. Keys act as user input, whereas setCurrentIndex would not
  // emit the combo box's activated signal.
  QTest::keyClick(ports, Qt::Key_Home);
  QTest::keyClick(ports, Qt::Key_Down);
  ASSERT_EQ(Selected(ports), "COM2  /dev/pts/3  kestrune-sim sim-1");
  system.devices.push_back(Adapter("/dev/ttyUSB2", "C3", 300));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ports->count() == 5; }, vardolin::testing::kDeadlineMs));
  // The new adapter, with 300, would be the likeliest by the rule that moved the selection before;
  // only the pick holds it at COM2.
  EXPECT_EQ(Selected(ports), "COM2  /dev/pts/3  kestrune-sim sim-1");

  // Pulled and plugged in again: the numbers stay those of the run.
  system.devices.erase(system.devices.begin() + 1);  // the first adapter
  // The dialog has to see the adapter gone before it comes back. If both changes were made at
  // once, the count would still be 5 from the old list and the next wait would prove nothing.
  ASSERT_TRUE(QTest::qWaitFor([&] { return ports->count() == 4; }, vardolin::testing::kDeadlineMs));
  // The same serial number under a new path: it takes COM3 again, and with 400 it is now also the
  // adapter plugged last.
  system.devices.push_back(Adapter("/dev/ttyUSB3", "A1", 400));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ports->count() == 5; }, vardolin::testing::kDeadlineMs));
  std::vector<int> numbers;
  for (const auto& [number, text] : Items(ports)) numbers.push_back(number);
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Items(ports)[2].second.rfind("COM3  /dev/ttyUSB3", 0), 0u) << Items(ports)[2].second;

  // The picked port goes away: the selection falls back to the likeliest.
  system.simulators.clear();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ports->count() == 4; }, vardolin::testing::kDeadlineMs));
  // COM1, COM3, COM4 and COM5 are left. COM3 wins with 400 against 200 and 300, although it is
  // neither first nor last in the list.
  EXPECT_EQ(Selected(ports).rfind("COM3  /dev/ttyUSB3", 0), 0u) << Selected(ports);
  QTest::keyClick(&chooser, Qt::Key_Return);
  EXPECT_EQ(chooser.Chosen(), 3);
}

TEST(PortChooser, ASimulatorStartedWhileTheChooserIsOpenIsListedAndOpened) {
  QTemporaryDir dir;
  // Nothing in the test creates this subfolder before the simulator is started with it, so the
  // first list also covers a folder that does not exist.
  const std::string folder = dir.path().toStdString() + "/ports";
  // Only the simulators of this test (the machine's own serial devices
  // could be likelier than a simulator).
  ComPort port(nullptr, {}, PortSources{{}, {}, [folder] { return ListPublishedPorts(folder); }});
  std::unique_ptr<SimProcess> sim;
  bool saw_empty_list = false;
  bool listed = false;
  QTimer driver;
  // PutString below does not return while the dialog is open, so the test drives the dialog from a
  // timer, which still fires in the dialog's own event loop. The first tick that finds the chooser
  // notes the empty list and starts the simulator; later ticks wait until it is listed and then
  // press Return.
  QObject::connect(&driver, &QTimer::timeout, [&] {
    auto* chooser = qobject_cast<PortChooser*>(QApplication::activeModalWidget());
    if (!chooser) return;
    QComboBox* ports = PortsOf(*chooser);
    if (!sim) {
      saw_empty_list = ports->count() == 0;
      sim = std::make_unique<SimProcess>(
          std::vector<std::string>{"--publish-dir", folder, "--port-name", "bench-unit"});
      return;
    }
    if (ports->count() == 1 && Selected(ports).find("kestrune-sim bench-unit") != std::string::npos) {
      listed = true;
      QTest::keyClick(chooser, Qt::Key_Return);
    }
  });
  driver.start(20);
  QTimer deadline;
  deadline.setSingleShot(true);
  // If the simulator is not listed in time, closing the dialog lets PutString return, so the test
  // fails at its expectations and does not hang.
  QObject::connect(&deadline, &QTimer::timeout, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  deadline.start(30000);
  port.PutString("ATE\r\n");  // opens the port through the chooser
  // Both timers stop here because the wait at the end runs the event loop again.
  driver.stop();
  deadline.stop();
  EXPECT_TRUE(saw_empty_list);
  EXPECT_TRUE(listed);
  ASSERT_TRUE(sim && !sim->device().empty());
  EXPECT_TRUE(port.IsOpen());
  EXPECT_EQ(port.OpenedIdentity().simulator_link, folder + "/bench-unit");
  std::string received;
  // The reply may come in several pieces, so each signal's count of characters is read and
  // appended, and the wait looks for the final OK in the whole text.
  QObject::connect(&port, &ComPort::TriggerAvail, [&](std::uint16_t count) {
    for (std::uint16_t i = 0; i < count; ++i) received += static_cast<char>(port.GetChar());
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return received.find("OK\r\n") != std::string::npos; }, vardolin::testing::kDeadlineMs))
      << received;
}

}  // namespace
}  // namespace vardolin::testing
