#include "platform/windows_ports.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace vardolin {

namespace {

constexpr std::size_t kMaxTextShown = 96;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) !=
        std::toupper(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The four hex digits after `tag` ("VID_") anywhere in `id`.
std::optional<std::uint16_t> HexAfter(std::string_view id, std::string_view tag) {
  const std::string upper = Upper(id);
  const std::size_t at = upper.find(tag);
  if (at == std::string::npos || at + tag.size() + 4 > upper.size()) return std::nullopt;
  unsigned value = 0;
  const char* first = upper.data() + at + tag.size();
  const auto [end, error] = std::from_chars(first, first + 4, value, 16);
  if (error != std::errc() || end != first + 4) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// "USB Serial Port (COM5)" without its " (COM5)".
std::string WithoutComSuffix(std::string name, int number) {
  const std::string suffix = " (COM" + std::to_string(number) + ")";
  if (name.size() >= suffix.size() &&
      Upper(name.substr(name.size() - suffix.size())) == Upper(suffix)) {
    name.resize(name.size() - suffix.size());
  }
  return name;
}

}  // namespace

int ComNumberOf(std::string_view name) {
  if (!StartsWithNoCase(name, "COM") || name.size() < 4 || name.size() > 6) return 0;
  int number = 0;
  const auto [end, error] = std::from_chars(name.data() + 3, name.data() + name.size(), number);
  if (name[3] < '1' || name[3] > '9' || error != std::errc() || end != name.data() + name.size()) {
    return 0;
  }
  return number;
}

UsbIds UsbIdsOf(std::string_view instance_id) {
  UsbIds ids;
  ids.vendor_id = HexAfter(instance_id, "VID_");
  ids.product_id = HexAfter(instance_id, "PID_");
  ids.usb = StartsWithNoCase(instance_id, "USB\\") || StartsWithNoCase(instance_id, "FTDIBUS\\") ||
            (ids.vendor_id && ids.product_id);
  // USB\VID_1A86&PID_7523\<serial>: the third part, unless Windows made it
  // (then it holds '&' and names the socket, not the adapter).
  if (StartsWithNoCase(instance_id, "USB\\")) {
    const std::size_t last = instance_id.rfind('\\');
    if (last != std::string_view::npos && last > 4) {
      const std::string_view tail = instance_id.substr(last + 1);
      if (!tail.empty() && tail.find('&') == std::string_view::npos) {
        ids.serial_number = CleanDeviceText(tail, 64);
      }
    }
  }
  // FTDIBUS\VID_0403+PID_6001+A50285BIA\0000: the serial number and the
  // letter of the port on the chip.
  if (StartsWithNoCase(instance_id, "FTDIBUS\\")) {
    const std::string_view rest = instance_id.substr(8);
    const std::size_t first = rest.find('+');
    const std::size_t second = first == std::string_view::npos ? first : rest.find('+', first + 1);
    if (second != std::string_view::npos) {
      std::string_view serial = rest.substr(second + 1);
      serial = serial.substr(0, serial.find('\\'));
      if (serial.size() > 1 && serial.find('&') == std::string_view::npos) {
        ids.serial_number = CleanDeviceText(serial.substr(0, serial.size() - 1), 64);
      }
    }
  }
  return ids;
}

std::vector<PortEntry> WindowsPortEntries(const std::vector<WindowsComPort>& ports,
                                          const std::vector<WindowsPortDevice>& devices) {
  std::vector<PortEntry> entries;
  for (const WindowsComPort& port : ports) {
    if (port.number < kFirstComNumber || port.number > kLastComNumber) continue;
    if (std::any_of(entries.begin(), entries.end(),
                    [&](const PortEntry& e) { return e.number == port.number; })) {
      continue;
    }
    PortEntry entry;
    entry.number = port.number;
    entry.open_path = "\\\\.\\COM" + std::to_string(port.number);
    entry.device = CleanDeviceText(port.system_device, kMaxTextShown);
    const auto device = std::find_if(devices.begin(), devices.end(), [&](const WindowsPortDevice& d) {
      return ComNumberOf(d.port_name) == port.number;
    });
    if (device != devices.end()) {
      const std::string friendly =
          CleanDeviceText(WithoutComSuffix(device->friendly_name, port.number), kMaxTextShown);
      if (!friendly.empty()) entry.device = friendly;
      entry.manufacturer = CleanDeviceText(device->manufacturer, kMaxTextShown);
      entry.appeared_ns = device->arrived_ns;
      const UsbIds ids = UsbIdsOf(device->instance_id);
      entry.vendor_id = ids.vendor_id;
      entry.product_id = ids.product_id;
      entry.serial_number = ids.serial_number;
      if (ids.usb && !device->instance_id.empty() &&
          device->instance_id.size() <= kMaxNameLength) {
        entry.identity.kind = PortKind::kUsbAdapter;
        entry.identity.instance_id = device->instance_id;
        entry.identity.serial_number = ids.serial_number;
        entry.identity.vendor_id = ids.vendor_id.value_or(0);
        entry.identity.product_id = ids.product_id.value_or(0);
      }
    }
    entries.push_back(std::move(entry));
  }
  std::sort(entries.begin(), entries.end(),
            [](const PortEntry& a, const PortEntry& b) { return a.number < b.number; });
  return entries;
}

std::string WindowsOpenFailureMessage(const std::string& port_name, const std::string& device,
                                      std::uint32_t error, const std::string& system_text) {
  const std::string what =
      "Cannot open " + port_name + (device.empty() ? std::string() : " (" + device + ")");
  switch (error) {
    case kErrorAccessDenied:
    case kErrorSharingViolation:
    case kErrorBusy:
      // Windows gives a serial port to one program at a time and answers
      // "access denied" to the next one.
      return what +
             ": the port is in use (Windows denies access to a port that another program has "
             "open). Close the other program that may hold it, such as a terminal program "
             "(PuTTY, Tera Term), another Vardolin window, or the adapter maker's or a phone's "
             "tool, then try again. If nothing else holds it, unplug the adapter, plug it in "
             "again and choose its port anew.";
    case kErrorFileNotFound:
    case kErrorPathNotFound:
    case kErrorNotReady:
    case kErrorNoSuchDevice:
    case kErrorDeviceNotConnected:
      return what +
             ": the port is gone. Check that the USB serial adapter is plugged in; Device "
             "Manager lists the COM number it has now under \"Ports (COM & LPT)\".";
    case kErrorGenFailure:
      return what +
             ": the adapter's driver reports a fault. Unplug the adapter and plug it in again; "
             "if Device Manager shows it with a yellow mark, its driver is missing or did not "
             "start.";
    default:
      break;
  }
  const std::string text = CleanDeviceText(system_text, 200);
  return what + ": Windows error " + std::to_string(error) +
         (text.empty() ? std::string(".") : " (" + text + ")");
}

}  // namespace vardolin
