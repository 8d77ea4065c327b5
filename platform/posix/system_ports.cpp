/*
 * Lists the serial devices and gathers the calls that yield devices, by-id links and simulator
 * ports into one PortSources. ListSerialDevicesAhead() makes a list in advance and keeps it under
 * a mutex; AvailableSerialDevices() hands it out if it is at most two seconds old and otherwise
 * lists anew.
 */
#include "platform/system_ports.h"

#include <sys/stat.h>

#include <QSerialPortInfo>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "platform/simulator_ports.h"
#include "platform/tty_devices.h"

namespace vardolin {

std::string SerialByIdFolder() {
  if (const char* folder = std::getenv("VARDOLIN_SERIAL_BY_ID_DIR"); folder && *folder) {
    return folder;
  }
  return kSerialByIdFolder;
}

namespace {

// What Qt SerialPort finds, for a system without a readable device tree.
std::vector<SerialDevice> DevicesFromQt() {
  std::vector<SerialDevice> devices;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    SerialDevice device;
    device.path = info.systemLocation().toStdString();
    device.manufacturer = info.manufacturer().toStdString();
    device.product = info.description().toStdString();
    device.serial_number = info.serialNumber().toStdString();
    if (info.hasVendorIdentifier()) device.vendor_id = info.vendorIdentifier();
    if (info.hasProductIdentifier()) device.product_id = info.productIdentifier();
    device.appeared_ns = NodeAppearedNs(device.path);
    devices.push_back(std::move(device));
    if (devices.size() == kMaxListed) break;
  }
  return devices;
}

std::vector<SerialDevice> ListSerialDevices() {
  // An empty list still counts as an answer; Qt is asked only when ListTtyDevices() returns no
  // list at all.
  if (auto devices = ListTtyDevices()) return std::move(*devices);
  return DevicesFromQt();
}

using Clock = std::chrono::steady_clock;
constexpr auto kFreshFor = std::chrono::seconds(2);

struct Kept {
  std::mutex mutex;
  std::optional<std::vector<SerialDevice>> devices;
  Clock::time_point listed_at;
};

// Never destroyed: the start-up's worker may still write it while the
// program ends.
Kept& TheKept() {
  static Kept& kept = *new Kept;
  return kept;
}

}  // namespace

void ListSerialDevicesAhead() {
  // Listed before the lock is taken, so that a reader does not wait for a listing in progress.
  std::vector<SerialDevice> devices = ListSerialDevices();
  Kept& kept = TheKept();
  const std::lock_guard<std::mutex> lock(kept.mutex);
  kept.devices = std::move(devices);
  kept.listed_at = Clock::now();
}

std::vector<SerialDevice> AvailableSerialDevices() {
  Kept& kept = TheKept();
  {
    const std::lock_guard<std::mutex> lock(kept.mutex);
    if (kept.devices) {
      // Taken out even when too old, so a kept list serves one call at most: one made 3 seconds
      // ago is dropped and a fresh one made.
      std::vector<SerialDevice> devices = std::move(*kept.devices);
      kept.devices.reset();
      if (Clock::now() - kept.listed_at <= kFreshFor) return devices;
    }
  }
  return ListSerialDevices();
}

PortSources SystemPortSources(std::string simulator_folder, std::string by_id_folder) {
  PortSources sources;
  sources.serial_devices = &AvailableSerialDevices;
  // The folder moves into the closure, which may be called long after this function has returned.
  sources.by_id_links = [folder = std::move(by_id_folder)] { return ListByIdLinks(folder); };
  sources.simulators = [folder = std::move(simulator_folder)] {
    return ListPublishedPorts(folder);
  };
  return sources;
}

std::string PublicationStamp(const std::string& link) {
  struct stat info {};
  if (::lstat(link.c_str(), &info) != 0) return {};
  // The change time tells a link made anew from the old one even where the inode number is reused.
  // lstat() describes the link itself, not its target.
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" +
         std::to_string(info.st_ctim.tv_sec) + "." + std::to_string(info.st_ctim.tv_nsec);
}

}  // namespace vardolin
