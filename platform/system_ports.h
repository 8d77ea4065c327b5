#pragma once
// Where the program's port list comes from on this system: the serial
// devices of the kernel's device tree, the links of /dev/serial/by-id and the
// ports of running unit simulators. The window's chooser and the headless
// provisioning number the ports from the same sources, so COM<n> names the
// same port in both.

#include <string>
#include <vector>

#include "platform/port_list.h"

namespace vardolin {

// The folder of the by-id links: /dev/serial/by-id, or the folder named by
// the environment variable VARDOLIN_SERIAL_BY_ID_DIR (the tests' fake
// adapters).
std::string SerialByIdFolder();

// The system's ports: the serial devices of the kernel's device tree
// (tty_devices.h; what Qt SerialPort finds where there is none), the links
// of `by_id_folder`, and the simulators that publish their ports in
// `simulator_folder`.
PortSources SystemPortSources(std::string simulator_folder, std::string by_id_folder);

// The serial devices: the device tree's, or what Qt SerialPort finds where
// there is none. A list kept by ListSerialDevicesAhead() is taken, once,
// when it is at most two seconds old; otherwise they are listed now (a
// millisecond or two). SystemPortSources() lists through it.
std::vector<SerialDevice> AvailableSerialDevices();

// Lists the serial devices now and keeps the list for the next
// AvailableSerialDevices(): the start-up's work ahead (start_ahead.h).
void ListSerialDevicesAhead();

}  // namespace vardolin
