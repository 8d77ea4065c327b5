#pragma once
// Why a port did not open, in words a Linux user can act on (the POSIX
// serial line, platform/posix/serial_line.cpp).

#include <QSerialPort>
#include <string>

namespace vardolin {

// Who may use a device, as far as the permission advice needs it.
struct DeviceAccess {
  std::string group;               // the device's group name; empty when unknown
  bool group_is_root = false;      // the device belongs to group root
  bool group_may_use = false;      // its group may read and write it
  bool session_has_group = false;  // this program runs with that group
  bool account_has_group = false;  // the user is a member, maybe since the last login
  bool user_may_use = false;       // this program may read and write it, by its mode
};

// Looks `device` up (its group and mode, and the user's groups).
DeviceAccess DeviceAccessOf(const std::string& device);

// The message a Linux user can act on for a port that did not open.
std::string OpenFailureMessage(const std::string& port_name, const std::string& device,
                               QSerialPort::SerialPortError error, int saved_errno,
                               const DeviceAccess& access = {});

}  // namespace vardolin
