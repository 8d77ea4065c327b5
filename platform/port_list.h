#pragma once
// The list of ports that the chooser shows, and what each port is.
//
// The system names a serial device by a path that it hands out again to
// whatever comes next (/dev/ttyUSB0, /dev/pts/7). A port is therefore kept
// by its identity: a unit simulator by the link it published, a USB serial
// adapter by its /dev/serial/by-id name or its serial number. A device
// without such an identity (a built-in UART such as /dev/ttyS0, a
// pseudo-terminal nobody published) is listed, but never looked for again
// on its own.
//
// The sources of the list are injected, so that tests can hand in fake
// device lists, by-id folders and simulator folders.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/simulator_ports.h"

namespace vardolin {

// What the system tells of one serial device.
struct SerialDevice {
  std::string path;           // e.g. "/dev/ttyUSB0"
  std::string manufacturer;   // e.g. "FTDI"; empty when unknown
  std::string product;        // e.g. "FT232R USB UART"; empty when unknown
  std::string serial_number;  // empty when the device has none
  std::optional<std::uint16_t> vendor_id;
  std::optional<std::uint16_t> product_id;
  // When the device node appeared (its change time, in nanoseconds): a USB
  // adapter's node is made when it is plugged in. 0 when unknown.
  std::int64_t appeared_ns = 0;
};

// A link of /dev/serial/by-id and the device node it leads to.
struct ByIdLink {
  std::string path;    // the link, e.g. "/dev/serial/by-id/usb-FTDI_..._A50285BI-if00-port0"
  std::string device;  // e.g. "/dev/ttyUSB0"
  std::int64_t appeared_ns = 0;
};

struct PortEntry;

// Where the lists come from. Each function may be empty (nothing of that
// kind).
struct PortSources {
  std::function<std::vector<SerialDevice>()> serial_devices;
  std::function<std::vector<ByIdLink>()> by_id_links;
  std::function<std::vector<PublishedPort>()> simulators;
  // Ports that the system numbers itself (Windows: COM<n> is the system's
  // name of the port). When given, they are the whole list, under their own
  // numbers, and the three lists above are not asked.
  std::function<std::vector<PortEntry>()> system_numbered = {};
};

enum class PortKind {
  kUsbAdapter,  // a USB serial adapter (the unit's cable)
  kSimulator,   // a running kestrune-sim
  kOther,       // a built-in UART or another device
};

// What a port is, whatever path the system gives it this time.
struct PortIdentity {
  PortKind kind = PortKind::kOther;
  std::string simulator_link;  // simulator: the link it published (full path)
  std::string by_id;           // USB adapter: its by-id link (full path), when there is one
  std::string serial_number;   // USB adapter: its serial number, when it tells the adapter apart
  // USB adapter on Windows: its device instance ID ("FTDIBUS\VID_0403+PID_6001+A50285BIA\0000"),
  // which stays the adapter's as long as it is plugged into the same socket, or
  // for good when the adapter has a serial number.
  std::string instance_id;
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;

  // A device that can be recognised when it comes back.
  bool Stable() const;
  // How the technician knows it, e.g. "the simulator port sim-1" or "the
  // USB adapter usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0".
  std::string Describe() const;
};

// Whether `found` is the device that `opened` was: a simulator by its link,
// an adapter by its by-id name or device instance ID, or by vendor, product
// and serial number. Never true for a device without a stable identity.
bool SameDevice(const PortIdentity& opened, const PortIdentity& found);

// One entry of the chooser: "COM<number>" and the device behind it.
struct PortEntry {
  int number = 0;
  std::string device;     // the device node now: /dev/ttyUSB0, /dev/pts/7
  std::string open_path;  // what to open: the simulator's link, the by-id link, or the device
  PortIdentity identity;
  std::string manufacturer;
  std::string product;
  std::optional<std::uint16_t> vendor_id;
  std::optional<std::uint16_t> product_id;
  std::string serial_number;
  std::int64_t appeared_ns = 0;
};

// The chooser's text for an entry: "COM3  /dev/ttyUSB0  FTDI FT232R USB UART
// 0403:6001  serial A50285BI  by-id usb-FTDI_..." and "COM5  /dev/pts/7
// kestrune-sim sim-4711". Texts from the device are cut to a readable
// length and carry no control characters.
std::string EntryLabel(const PortEntry& entry);

// The entry most likely to be the unit: a USB serial adapter (the most
// recently plugged first), then a simulator (the most recent first), then
// anything else (the lowest number first). Nothing for an empty list.
std::optional<std::size_t> PreferredEntry(const std::vector<PortEntry>& entries);

// Lists the ports and numbers them COM1, COM2, ... in a stable order for the
// run: a port keeps the number it got when it was first seen, found again
// by its identity (or its path when it has none).
class PortRegistry {
 public:
  // The program's registry lists the system's ports (SystemPortSources,
  // platform/port_chooser.h).
  explicit PortRegistry(PortSources sources);

  // Looks the ports up again and returns them in ascending number order.
  std::vector<PortEntry> Scan();
  // The entry that last had this number; nothing if it was never handed out.
  std::optional<PortEntry> LastSeen(int number) const;

 private:
  // The number for a key; 0 once kMaxNumbers numbers are handed out.
  int NumberOf(const std::string& key);

  PortSources sources_;
  std::vector<std::string> keys_;     // index + 1 = COM number
  std::vector<PortEntry> last_seen_;  // by the same index
  std::vector<PortEntry> system_last_seen_;  // ports the system numbers itself
};

// The links of a by-id folder that lead to character devices, sorted by
// name; at most kMaxListed of them.
std::vector<ByIdLink> ListByIdLinks(const std::string& folder);

// The folder of the by-id links: /dev/serial/by-id.
inline constexpr const char* kSerialByIdFolder = "/dev/serial/by-id";

// At most this many ports of each source are listed; names longer than
// kMaxNameLength are not taken.
inline constexpr std::size_t kMaxListed = 256;
inline constexpr std::size_t kMaxNameLength = 255;
// Numbers handed out in one run at most (ports that come and go).
inline constexpr std::size_t kMaxNumbers = 4096;

// `text` as it may be shown: without control bytes, C1 controls, Unicode
// format characters (category Cf, the bidirectional controls among them)
// and line or paragraph separators, cut to `max_bytes` (at a character
// boundary) with "..." when it was longer. Bytes that are no UTF-8 are kept
// as they are.
std::string CleanDeviceText(std::string_view text, std::size_t max_bytes);

}  // namespace vardolin
