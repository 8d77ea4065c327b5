// The system's serial devices: what this machine's device tree lists,
// against what Qt SerialPort finds through the system's device database
// (every port listed is one that Qt finds too, with the same USB IDs; Qt
// also lists the standard PC ports that no UART answers on, which are left
// out), and the listing done ahead at start-up, which is never waited for.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <QSerialPortInfo>
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <thread>

#include "platform/system_ports.h"
#include "platform/tty_devices.h"
#include "tests/support/deadline.h"

namespace vardolin {
namespace {

TEST(SystemPorts, TheDeviceTreeListsWhatQtFinds) {
  const auto ours = ListTtyDevices();
  if (!ours) GTEST_SKIP() << "no readable /sys/class/tty on this machine";
  std::map<std::string, QSerialPortInfo> qt;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    qt.emplace(info.systemLocation().toStdString(), info);
  }
  for (const SerialDevice& device : *ours) {
    const auto found = qt.find(device.path);
    ASSERT_NE(found, qt.end()) << device.path << " is not a port that Qt finds";
    const QSerialPortInfo& info = found->second;
    EXPECT_EQ(device.vendor_id.has_value(), info.hasVendorIdentifier()) << device.path;
    if (device.vendor_id && info.hasVendorIdentifier()) {
      EXPECT_EQ(*device.vendor_id, info.vendorIdentifier()) << device.path;
      EXPECT_EQ(device.product_id.value_or(0), info.productIdentifier()) << device.path;
    }
  }
}

std::vector<std::string> Paths(const std::vector<SerialDevice>& devices) {
  std::vector<std::string> paths;
  for (const SerialDevice& d : devices) paths.push_back(d.path);
  return paths;
}

// The work ahead is stuck (its thread gets no time): the port list does not
// wait for it but lists the devices itself.
TEST(SystemPorts, TheListingAheadIsNeverWaitedFor) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> worker_nice{-100};
  ListSerialPortsAhead([released, &worker_nice] {
    worker_nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    released.wait();
  });
  // The work ahead goes on once the list is there, or after the deadline
  // when the list waits for it (then the test fails instead of hanging).
  std::atomic<bool> let_go{false};
  std::promise<void> listed;
  std::thread releaser([&, done = listed.get_future()] {
    if (done.wait_for(vardolin::testing::kDeadline) != std::future_status::ready) let_go = true;
    release.set_value();
  });
  const std::vector<SerialDevice> devices = AvailableSerialDevices();
  const bool returned_before_release = !let_go;
  listed.set_value();
  releaser.join();
  EXPECT_TRUE(returned_before_release);
  const auto fresh = ListTtyDevices();
  if (fresh) {
    EXPECT_EQ(Paths(devices), Paths(*fresh));
  }
  // The work before the listing (the fonts) runs at the caller's priority:
  // the toolkit's start may wait for it, so it must not starve.
  EXPECT_EQ(worker_nice.load(), ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())));
}

}  // namespace
}  // namespace vardolin
