#pragma once
// Where the program's port list comes from on this system: the serial
// devices of the kernel's device tree, the links of /dev/serial/by-id and the
// ports of running unit simulators. The window's chooser and the headless
// provisioning number the ports from the same sources, so COM<n> names the
// same port in both.

#include <functional>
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

// Starts listing the machine's serial devices on a worker thread, once,
// running `also` there first at the usual priority (the window's start-up
// reads its fonts there, and may wait for them). The listing runs at the
// lowest priority: it takes only time that nothing else wants.
void ListSerialPortsAhead(std::function<void()> also = {});

// The serial devices: the listing started by ListSerialPortsAhead() the
// first time after it when that is done and at most two seconds old;
// otherwise a fresh one (it is never waited for). SystemPortSources() lists
// through it.
std::vector<SerialDevice> AvailableSerialDevices();

}  // namespace vardolin
