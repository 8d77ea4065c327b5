// The system's serial devices: what this machine's device tree lists,
// against what Qt SerialPort finds through the system's device database
// (every port listed is one that Qt finds too, with the same USB IDs; Qt
// also lists the standard PC ports that no UART answers on, which are left
// out).

#include <gtest/gtest.h>

#include <QSerialPortInfo>
#include <map>

#include "platform/system_ports.h"
#include "platform/tty_devices.h"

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

}  // namespace
}  // namespace vardolin
