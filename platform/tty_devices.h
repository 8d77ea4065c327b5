#pragma once
// The machine's serial devices, read from the kernel's device tree (sysfs).
//
// Every terminal device has an entry in /sys/class/tty: a link to its
// directory in /sys/devices. A serial port is one that hangs off a device of
// its own (a USB adapter, a PCI card, the board's UART): its entry has a
// "device" link. Virtual consoles and pseudo-terminals have none and are
// not listed; Bluetooth serial ports (rfcomm0 to rfcomm255) have none
// either and are listed all the same.
//
// A port of the kernel's serial core tells in its "type" attribute which
// UART it drives; "0" means that no UART answered at that address (the
// standard PC ports ttyS0 to ttyS31 exist whether or not the board has
// them). Such a port is not listed: it cannot carry a line.
//
// For a port on a USB device the USB device's own attributes give maker,
// product, serial number and vendor and product IDs (the device's
// descriptor strings, as its firmware holds them). Besides those, only the
// port's "device" link, its "type" and the node name in its "uevent" are
// read; no device is opened.
//
// Everything read here is bounded: at most kMaxTtyEntries entries of the
// class folder are looked at, kMaxListed ports listed, each attribute read
// up to kMaxAttributeBytes, and the walk up to the USB device stays inside
// the device tree.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/port_list.h"

namespace vardolin {

inline constexpr std::size_t kMaxTtyEntries = 4096;
inline constexpr std::size_t kMaxAttributeBytes = 256;

// When the character device at `path` appeared (its node's change time, in
// nanoseconds): a USB adapter's node is made when it is plugged in. 0 when
// there is no such device.
std::int64_t NodeAppearedNs(const std::string& path);

// The serial devices under `sys` (the sysfs mount, "/sys"), each with its
// node in `dev` ("/dev"), sorted by path. Nothing when `sys` has no
// class/tty folder that can be read (then the caller lists another way).
std::optional<std::vector<SerialDevice>> ListTtyDevices(const std::string& sys = "/sys",
                                                        const std::string& dev = "/dev");

}  // namespace vardolin
