#pragma once
// The Windows port list and open failures, from what Windows says, as plain
// functions: the Win32 backends (platform/win32/system_ports.cpp and
// serial_line.cpp) ask Windows, these make the chooser's entries and the
// messages. Plain C++, built on every system, so that their tests run
// everywhere.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/port_list.h"

namespace vardolin {

// The COM numbers the chooser offers: COM1 to COM50.
inline constexpr int kFirstComNumber = 1;
inline constexpr int kLastComNumber = 50;

// A COM port that exists: its number and the system device it names
// (QueryDosDevice: "\Device\Serial0", "\Device\VCP0").
struct WindowsComPort {
  int number = 0;
  std::string system_device;
};

// What the device manager tells of a port device (SetupAPI, class "Ports").
struct WindowsPortDevice {
  std::string port_name;      // "COM5", from the device's "PortName"
  std::string friendly_name;  // "USB Serial Port (COM5)"
  std::string manufacturer;   // "FTDI"
  std::string instance_id;    // "FTDIBUS\VID_0403+PID_6001+A50285BIA\0000"
  std::int64_t arrived_ns = 0;  // when it was last plugged in; 0 when unknown
};

// The number of "COM<n>" (any letter case), or 0 for any other name.
int ComNumberOf(std::string_view name);

// What a USB device instance ID tells: vendor and product ("VID_0403",
// "PID_6001"), and the adapter's serial number where the ID carries it
// ("USB\VID_0403&PID_6001\A50285BI", "FTDIBUS\VID_0403+PID_6001+A50285BIA\0000").
// An ID part that Windows made up itself (it holds '&') is no serial number.
struct UsbIds {
  std::optional<std::uint16_t> vendor_id;
  std::optional<std::uint16_t> product_id;
  std::string serial_number;
  bool usb = false;  // a USB device (or a driver's bus on USB, as FTDIBUS)
};
UsbIds UsbIdsOf(std::string_view instance_id);

// The chooser's entries: the ports of `ports` within COM1 to COM50, each
// with what `devices` tells of it. Entry texts are cleaned and bounded
// (CleanDeviceText); a friendly name loses its " (COM5)", which the entry
// shows already.
std::vector<PortEntry> WindowsPortEntries(const std::vector<WindowsComPort>& ports,
                                          const std::vector<WindowsPortDevice>& devices);

// The message for a COM port that CreateFile did not open, with the Win32
// error code and the system's own text of it.
std::string WindowsOpenFailureMessage(const std::string& port_name, const std::string& device,
                                      std::uint32_t error, const std::string& system_text);

// Win32 error codes the message tells apart.
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorPathNotFound = 3;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorNotReady = 21;
inline constexpr std::uint32_t kErrorGenFailure = 31;
inline constexpr std::uint32_t kErrorSharingViolation = 32;
inline constexpr std::uint32_t kErrorNotSupported = 50;
inline constexpr std::uint32_t kErrorBusy = 170;
inline constexpr std::uint32_t kErrorNoSuchDevice = 433;
inline constexpr std::uint32_t kErrorDeviceNotConnected = 1167;

}  // namespace vardolin
