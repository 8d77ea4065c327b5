#pragma once
// Where the program's port list comes from on this system. One backend per
// system:
//   POSIX (platform/posix/system_ports.cpp): the serial devices of the
//     kernel's device tree, the links of /dev/serial/by-id and the ports of
//     running unit simulators, numbered COM1, COM2, ... for the run.
//   Windows (platform/win32/system_ports.cpp): the COM ports that exist
//     among COM1 to COM50, under their own numbers, with what Windows tells
//     of the adapter behind each (its friendly name, maker, device instance
//     ID).
// The window's chooser and the headless provisioning number the ports from
// the same sources, so COM<n> names the same port in both.

#include <string>
#include <vector>

#include "platform/port_list.h"

namespace vardolin {

// The folder of the by-id links: /dev/serial/by-id, or the folder named by
// the environment variable VARDOLIN_SERIAL_BY_ID_DIR (the tests' fake
// adapters). Empty on Windows, which has no such folder.
std::string SerialByIdFolder();

// The system's ports. On POSIX the serial devices of the kernel's device
// tree (tty_devices.h; what Qt SerialPort finds where there is none), the
// links of `by_id_folder`, and the simulators that publish their ports in
// `simulator_folder`; on Windows its COM ports (both folders unused).
PortSources SystemPortSources(std::string simulator_folder, std::string by_id_folder);

// The serial devices: the device tree's, or what Qt SerialPort finds where
// there is none. A list kept by ListSerialDevicesAhead() is taken, once,
// when it is at most two seconds old; otherwise they are listed now (a
// millisecond or two). SystemPortSources() lists through it.
std::vector<SerialDevice> AvailableSerialDevices();

// Lists the serial devices now and keeps the list for the next
// AvailableSerialDevices(): the start-up's work ahead (start_ahead.h).
void ListSerialDevicesAhead();

// How a simulator's published link stands now (on POSIX its inode and
// change time; empty where there are no simulators, or no such link). A
// simulator that starts again publishes its link anew and changes it.
std::string PublicationStamp(const std::string& link);

}  // namespace vardolin
