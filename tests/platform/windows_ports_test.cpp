// The Windows port list and open failures from what Windows tells
// (platform/windows_ports.h): built and run in the Linux build and as a
// Windows program under wine.
#include "platform/windows_ports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vardolin {
namespace {

struct InstanceIdCase {
  const char* what;
  const char* id;
  std::optional<std::uint16_t> vendor;
  std::optional<std::uint16_t> product;
  const char* serial;
  bool usb;
};

void PrintTo(const InstanceIdCase& c, std::ostream* os) { *os << c.what; }

class windows_InstanceId : public ::testing::TestWithParam<InstanceIdCase> {};

// Device instance IDs as Device Manager shows them ("Details", "Device
// instance path") for the usual adapters of the unit's cable.
TEST_P(windows_InstanceId, TellsVendorProductAndSerialNumber) {
  const InstanceIdCase& c = GetParam();
  const UsbIds ids = UsbIdsOf(c.id);
  EXPECT_EQ(ids.vendor_id, c.vendor);
  EXPECT_EQ(ids.product_id, c.product);
  EXPECT_EQ(ids.serial_number, c.serial);
  EXPECT_EQ(ids.usb, c.usb);
}

INSTANTIATE_TEST_SUITE_P(
    Adapters, windows_InstanceId,
    ::testing::Values(
        // FTDI's own driver: the serial number and the chip's port letter.
        InstanceIdCase{"FTDI VCP driver", "FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000", 0x0403,
                       0x6001, "A50285BI", true},
        // Windows' usbser or FTDI in its plain mode: the serial number last.
        InstanceIdCase{"FTDI as a USB device", "USB\\VID_0403&PID_6001\\A50285BI", 0x0403, 0x6001,
                       "A50285BI", true},
        // A CH340 has no serial number: Windows names the socket instead.
        InstanceIdCase{"CH340 without a serial number", "USB\\VID_1A86&PID_7523\\5&2A3B7F1&0&3",
                       0x1A86, 0x7523, "", true},
        InstanceIdCase{"PL2303", "USB\\VID_067B&PID_2303\\6&1B4E4E2C&0&2", 0x067B, 0x2303, "",
                       true},
        InstanceIdCase{"lower-case hex", "USB\\VID_10c4&PID_ea60\\0001", 0x10C4, 0xEA60, "0001",
                       true},
        // The board's own UART: no USB, no identity.
        InstanceIdCase{"built-in port", "ACPI\\PNP0501\\1", std::nullopt, std::nullopt, "",
                       false},
        InstanceIdCase{"cut short", "USB\\VID_04", std::nullopt, std::nullopt, "", true},
        InstanceIdCase{"empty", "", std::nullopt, std::nullopt, "", false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(windows_ComName, OnlyComAndItsNumber) {
  EXPECT_EQ(ComNumberOf("COM5"), 5);
  EXPECT_EQ(ComNumberOf("com12"), 12);
  EXPECT_EQ(ComNumberOf("COM256"), 256);
  for (const char* other : {"COM", "COM0", "COM05", "COM5x", "LPT1", "COM-1", " COM5", "COM1234"}) {
    EXPECT_EQ(ComNumberOf(other), 0) << other;
  }
}

std::vector<WindowsPortDevice> Devices() {
  return {
      {"COM5", "USB Serial Port (COM5)", "FTDI", "FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000",
       2000},
      {"COM7", "USB-SERIAL CH340 (COM7)", "wch.cn", "USB\\VID_1A86&PID_7523\\5&2A3B7F1&0&3", 3000},
      {"COM1", "Communications Port (COM1)", "(Standard port types)", "ACPI\\PNP0501\\1", 0},
      // A device whose port is not among COM1 to COM50.
      {"COM51", "USB Serial Port (COM51)", "FTDI", "FTDIBUS\\VID_0403+PID_6001+B1A\\0000", 5000},
  };
}

TEST(windows_PortList, ExistingPortsWithWhatTheDeviceManagerTells) {
  const std::vector<PortEntry> entries = WindowsPortEntries(
      {{7, "\\Device\\Serial2"}, {1, "\\Device\\Serial0"}, {5, "\\Device\\VCP0"},
       {9, "\\Device\\com0com10"}, {51, "\\Device\\VCP1"}, {7, "\\Device\\Serial2"}},
      Devices());
  ASSERT_EQ(entries.size(), 4u);  // COM51 and the second COM7 are not listed

  EXPECT_EQ(entries[0].number, 1);
  EXPECT_EQ(entries[0].open_path, "\\\\.\\COM1");
  EXPECT_EQ(entries[0].device, "Communications Port");
  EXPECT_EQ(entries[0].identity.kind, PortKind::kOther);
  EXPECT_FALSE(entries[0].identity.Stable());

  EXPECT_EQ(entries[1].number, 5);
  EXPECT_EQ(entries[1].device, "USB Serial Port");  // without its "(COM5)"
  EXPECT_EQ(entries[1].manufacturer, "FTDI");
  EXPECT_EQ(entries[1].identity.kind, PortKind::kUsbAdapter);
  EXPECT_EQ(entries[1].identity.instance_id, "FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000");
  EXPECT_EQ(entries[1].serial_number, "A50285BI");
  EXPECT_TRUE(entries[1].identity.Stable());

  EXPECT_EQ(entries[2].number, 7);
  EXPECT_EQ(entries[2].identity.kind, PortKind::kUsbAdapter);
  EXPECT_TRUE(entries[2].identity.Stable());  // by its instance ID, without a serial number
  EXPECT_EQ(entries[2].serial_number, "");

  // A port the device manager does not know (a virtual port pair): its
  // system device is all there is to show.
  EXPECT_EQ(entries[3].number, 9);
  EXPECT_EQ(entries[3].device, "\\Device\\com0com10");
  EXPECT_EQ(entries[3].identity.kind, PortKind::kOther);

  // The adapter plugged in last is the likeliest unit.
  EXPECT_EQ(PreferredEntry(entries), 2u);
  EXPECT_EQ(EntryLabel(entries[1]),
            "COM5  USB Serial Port  FTDI  0403:6001  serial A50285BI");
}

TEST(windows_PortList, TextsFromTheSystemAreCleanedAndBounded) {
  const std::vector<PortEntry> entries = WindowsPortEntries(
      {{3, std::string("\\Device\\X\x01\x1b[2J") + std::string(300, 'y')}},
      {{"COM3", std::string("Evil\r\nName ") + std::string(500, 'z') + " (COM3)", "Maker\x07",
        "USB\\VID_1A86&PID_7523\\SER\x01", 0}});
  ASSERT_EQ(entries.size(), 1u);
  for (const std::string& text : {entries[0].device, entries[0].manufacturer, EntryLabel(entries[0])}) {
    for (const char c : text) EXPECT_GE(static_cast<unsigned char>(c), 32) << text;
    EXPECT_LE(text.size(), 400u);
  }
}

TEST(windows_PortList, RegistryKeepsWindowsNumbersAndFindsTheAdapterByItsInstanceId) {
  // First the FTDI adapter is COM5; after it was pulled and plugged into
  // another socket Windows gave it COM8, and a CH340 took COM5.
  std::vector<PortEntry> now = WindowsPortEntries({{5, "\\Device\\VCP0"}}, Devices());
  PortSources sources;
  sources.system_numbered = [&now] { return now; };
  PortRegistry registry(sources);
  const std::vector<PortEntry> first = registry.Scan();
  ASSERT_EQ(first.size(), 1u);
  const PortIdentity opened = first[0].identity;

  now = WindowsPortEntries(
      {{5, "\\Device\\Serial5"}, {8, "\\Device\\VCP0"}},
      {{"COM8", "USB Serial Port (COM8)", "FTDI", "FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000", 9000},
       {"COM5", "USB-SERIAL CH340 (COM5)", "wch.cn", "USB\\VID_1A86&PID_7523\\5&2A3B7F1&0&3", 9500}});
  const std::vector<PortEntry> later = registry.Scan();
  ASSERT_EQ(later.size(), 2u);
  EXPECT_EQ(later[0].number, 5);
  EXPECT_EQ(later[1].number, 8);
  // Never the bare COM number: the port that is COM5 now is another adapter.
  EXPECT_FALSE(SameDevice(opened, later[0].identity));
  EXPECT_TRUE(SameDevice(opened, later[1].identity));
  EXPECT_EQ(registry.LastSeen(5)->device, "USB-SERIAL CH340");
  EXPECT_EQ(registry.LastSeen(8)->device, "USB Serial Port");
  EXPECT_FALSE(registry.LastSeen(6).has_value());
}

struct OpenFailureCase {
  std::uint32_t error;
  std::vector<const char*> says;
};

TEST(windows_OpenFailure, MessagesSayWhatAWindowsUserCanDo) {
  const std::vector<OpenFailureCase> cases{
      {kErrorAccessDenied, {"in use", "PuTTY", "unplug the adapter"}},
      {kErrorSharingViolation, {"in use", "Close the other program"}},
      {kErrorFileNotFound, {"gone", "plugged in", "Device Manager", "Ports (COM & LPT)"}},
      {kErrorDeviceNotConnected, {"gone", "plugged in"}},
      {kErrorGenFailure, {"driver", "yellow mark"}},
      {87, {"Windows error 87", "The parameter is incorrect"}},
  };
  for (const OpenFailureCase& c : cases) {
    const std::string message =
        WindowsOpenFailureMessage("COM5", "USB Serial Port", c.error, "The parameter is incorrect");
    EXPECT_EQ(message.rfind("Cannot open COM5 (USB Serial Port): ", 0), 0u) << message;
    for (const char* part : c.says) EXPECT_NE(message.find(part), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace vardolin
