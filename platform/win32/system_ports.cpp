// The port list on Windows: the COM ports that exist among COM1 to COM50,
// under the numbers Windows gave them, each with what the device manager
// tells of the adapter behind it. Nothing here opens a port: a port's
// existence is asked of the object manager (QueryDosDevice), its adapter of
// SetupAPI.
#include <windows.h>
#include <initguid.h>
#include <devguid.h>
#include <devpkey.h>
#include <setupapi.h>

#include <string>
#include <vector>

#include "platform/system_ports.h"
#include "platform/windows_ports.h"

namespace vardolin {

namespace {

std::string Utf8(const wchar_t* wide, std::size_t length) {
  if (length == 0) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0,
                                         nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), text.data(), size, nullptr,
                          nullptr);
  }
  return text;
}

// A text of a wide buffer that may lack its terminating zero.
std::string Utf8Until0(const wchar_t* wide, std::size_t capacity) {
  std::size_t length = 0;
  while (length < capacity && wide[length] != L'\0') ++length;
  return Utf8(wide, length);
}

std::vector<WindowsComPort> ExistingComPorts() {
  std::vector<WindowsComPort> ports;
  wchar_t target[512];
  for (int number = kFirstComNumber; number <= kLastComNumber; ++number) {
    const std::wstring name = L"COM" + std::to_wstring(number);
    const DWORD got = ::QueryDosDeviceW(name.c_str(), target, 512);
    if (got == 0) continue;
    // The first of the targets (a zero-separated list).
    ports.push_back({number, Utf8Until0(target, got)});
  }
  return ports;
}

std::string RegistryText(HKEY key, const wchar_t* value) {
  wchar_t text[256];
  DWORD size = sizeof text;
  DWORD type = 0;
  if (::RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ) {
    return {};
  }
  return Utf8Until0(text, size / sizeof(wchar_t));
}

std::string DeviceText(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
  wchar_t text[256];
  DWORD type = 0;
  if (!::SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type,
                                           reinterpret_cast<BYTE*>(text), sizeof text, nullptr) ||
      type != REG_SZ) {
    return {};
  }
  return Utf8Until0(text, sizeof text / sizeof(wchar_t));
}

// When the device was last plugged in (Windows 8 and later keep it), in
// nanoseconds since 1601; 0 when not known.
std::int64_t ArrivedNs(HDEVINFO set, SP_DEVINFO_DATA& device) {
  FILETIME when{};
  DEVPROPTYPE type = 0;
  if (!::SetupDiGetDevicePropertyW(set, &device, &DEVPKEY_Device_LastArrivalDate, &type,
                                   reinterpret_cast<BYTE*>(&when), sizeof when, nullptr, 0) ||
      type != DEVPROP_TYPE_FILETIME) {
    return 0;
  }
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(when.dwHighDateTime) << 32) | when.dwLowDateTime;
  return static_cast<std::int64_t>(ticks > INT64_MAX / 100 ? INT64_MAX / 100 : ticks) * 100;
}

std::vector<WindowsPortDevice> PortDevices() {
  std::vector<WindowsPortDevice> devices;
  const HDEVINFO set = ::SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) return devices;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD index = 0; index < kMaxListed && ::SetupDiEnumDeviceInfo(set, index, &device);
       ++index) {
    WindowsPortDevice found;
    if (const HKEY key =
            ::SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
        key != INVALID_HANDLE_VALUE) {
      found.port_name = RegistryText(key, L"PortName");
      ::RegCloseKey(key);
    }
    if (ComNumberOf(found.port_name) == 0) continue;  // a printer port, or no COM name
    found.friendly_name = DeviceText(set, device, SPDRP_FRIENDLYNAME);
    found.manufacturer = DeviceText(set, device, SPDRP_MFG);
    wchar_t id[512];
    if (::SetupDiGetDeviceInstanceIdW(set, &device, id, 512, nullptr)) {
      found.instance_id = Utf8Until0(id, 512);
    }
    found.arrived_ns = ArrivedNs(set, device);
    devices.push_back(std::move(found));
  }
  ::SetupDiDestroyDeviceInfoList(set);
  return devices;
}

}  // namespace

std::string SerialByIdFolder() { return {}; }

std::vector<SerialDevice> AvailableSerialDevices() { return {}; }

void ListSerialDevicesAhead() {}

std::string PublicationStamp(const std::string&) { return {}; }

PortSources SystemPortSources(std::string, std::string) {
  PortSources sources;
  sources.system_numbered = [] { return WindowsPortEntries(ExistingComPorts(), PortDevices()); };
  return sources;
}

}  // namespace vardolin
