#include "platform/tty_devices.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace vardolin {

namespace {

// The directory a path leads to, with every link resolved; empty when it
// leads nowhere.
std::string Resolved(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return {};
  return resolved;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// A small attribute file: a regular file, read up to kMaxAttributeBytes,
// without the line end and blanks that end it. Nothing when it is missing
// or not a regular file.
std::optional<std::string> ReadAttribute(const std::string& path,
                                         std::size_t limit = kMaxAttributeBytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string text(limit, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  text.resize(got);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                           text.back() == '\t')) {
    text.pop_back();
  }
  return text;
}

// A USB ID as sysfs writes it: four hexadecimal digits.
std::optional<std::uint16_t> UsbId(const std::optional<std::string>& text) {
  if (!text || text->size() != 4) return std::nullopt;
  unsigned value = 0;
  for (const char c : *text) {
    value <<= 4;
    if (c >= '0' && c <= '9') {
      value |= static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      value |= static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      value |= static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
  }
  return static_cast<std::uint16_t>(value);
}

// rfcomm0 to rfcomm255.
bool IsRfcomm(std::string_view name) {
  constexpr std::string_view kPrefix = "rfcomm";
  if (name.substr(0, kPrefix.size()) != kPrefix) return false;
  const std::string_view number = name.substr(kPrefix.size());
  if (number.empty() || number.size() > 3) return false;
  int value = 0;
  for (const char c : number) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= 255;
}

// The node name that the device's uevent gives (DEVNAME=, relative to the
// device folder), when it is a plain relative name.
std::optional<std::string> NodeName(const std::string& entry) {
  const auto uevent = ReadAttribute(entry + "/uevent", 4 * kMaxAttributeBytes);
  if (!uevent) return std::nullopt;
  constexpr std::string_view kKey = "DEVNAME=";
  std::string_view rest(*uevent);
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (line.substr(0, kKey.size()) != kKey) continue;
    const std::string_view name = line.substr(kKey.size());
    if (name.empty() || name.size() > kMaxNameLength || name.front() == '/') return std::nullopt;
    for (const char c : name) {
      if (static_cast<unsigned char>(c) < 32 || c == 127) return std::nullopt;
    }
    // No way out of the device folder.
    std::string_view parts = name;
    while (!parts.empty()) {
      const std::size_t slash = std::min(parts.find('/'), parts.size());
      const std::string_view part = parts.substr(0, slash);
      if (part.empty() || part == "." || part == "..") return std::nullopt;
      parts.remove_prefix(std::min(slash + 1, parts.size()));
    }
    return std::string(name);
  }
  return std::nullopt;
}

// Maker, product, serial number and IDs of the USB device that the port's
// device hangs off, found by going up from it (at most a few levels, and
// never out of the device tree).
void ReadUsbDevice(const std::string& device_dir, const std::string& devices_root,
                   SerialDevice& device) {
  std::string dir = device_dir;
  for (int level = 0; level < 8; ++level) {
    if (dir.size() <= devices_root.size() + 1 ||
        dir.compare(0, devices_root.size(), devices_root) != 0 || dir[devices_root.size()] != '/') {
      return;
    }
    if (Exists(dir + "/idVendor")) {
      device.vendor_id = UsbId(ReadAttribute(dir + "/idVendor"));
      device.product_id = UsbId(ReadAttribute(dir + "/idProduct"));
      device.manufacturer = ReadAttribute(dir + "/manufacturer").value_or("");
      device.product = ReadAttribute(dir + "/product").value_or("");
      device.serial_number = ReadAttribute(dir + "/serial").value_or("");
      return;
    }
    dir.resize(dir.find_last_of('/'));
  }
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

std::int64_t NodeAppearedNs(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) return 0;
  return static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
}

std::optional<std::vector<SerialDevice>> ListTtyDevices(const std::string& sys,
                                                        const std::string& dev) {
  const std::string class_dir = sys + "/class/tty";
  const std::unique_ptr<DIR, DirCloser> folder(::opendir(class_dir.c_str()));
  if (!folder) return std::nullopt;
  std::vector<std::string> names;
  std::size_t looked_at = 0;
  while (const dirent* entry = ::readdir(folder.get())) {
    if (++looked_at > kMaxTtyEntries) break;
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || name.size() > kMaxNameLength) continue;
    names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());

  const std::string devices_root = Resolved(sys + "/devices");
  std::vector<SerialDevice> devices;
  for (const std::string& name : names) {
    if (devices.size() == kMaxListed) break;
    const std::string entry = class_dir + "/" + name;
    const std::string device_dir = Resolved(entry + "/device");
    if (device_dir.empty() && !IsRfcomm(name)) continue;
    // A serial-core port with no UART behind it.
    if (const auto type = ReadAttribute(entry + "/type"); type && *type == "0") continue;
    const auto node = NodeName(entry);
    if (!node) continue;
    SerialDevice device;
    device.path = dev + "/" + *node;
    if (!device_dir.empty() && !devices_root.empty()) {
      ReadUsbDevice(device_dir, devices_root, device);
    }
    device.appeared_ns = NodeAppearedNs(device.path);
    devices.push_back(std::move(device));
  }
  std::sort(devices.begin(), devices.end(),
            [](const SerialDevice& a, const SerialDevice& b) { return a.path < b.path; });
  return devices;
}

}  // namespace vardolin
