#include "platform/system_ports.h"

#include <sys/stat.h>

#include <QSerialPortInfo>
#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>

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

using Clock = std::chrono::steady_clock;
constexpr auto kFreshFor = std::chrono::seconds(2);

struct Ahead {
  std::mutex mutex;
  bool started = false;
  std::future<std::vector<SerialDevice>> devices;
  Clock::time_point started_at;
};

Ahead& Work() {
  static Ahead ahead;
  return ahead;
}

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
    struct stat node {};
    if (::stat(device.path.c_str(), &node) == 0) {
      device.appeared_ns =
          static_cast<std::int64_t>(node.st_ctim.tv_sec) * 1000000000 + node.st_ctim.tv_nsec;
    }
    devices.push_back(std::move(device));
    if (devices.size() == kMaxListed) break;
  }
  return devices;
}

std::vector<SerialDevice> ListSerialDevices() {
  if (auto devices = ListTtyDevices()) return std::move(*devices);
  return DevicesFromQt();
}

}  // namespace

void ListSerialPortsAhead(std::function<void()> also) {
  Ahead& ahead = Work();
  const std::lock_guard<std::mutex> lock(ahead.mutex);
  if (ahead.started) return;
  ahead.started = true;
  ahead.started_at = Clock::now();
  ahead.devices = std::async(std::launch::async, [also = std::move(also)] {
    if (also) also();
    return ListSerialDevices();
  });
}

std::vector<SerialDevice> AvailableSerialDevices() {
  Ahead& ahead = Work();
  std::future<std::vector<SerialDevice>> listed;
  {
    const std::lock_guard<std::mutex> lock(ahead.mutex);
    if (ahead.devices.valid()) listed = std::move(ahead.devices);
  }
  if (listed.valid()) {
    std::vector<SerialDevice> devices = listed.get();
    if (Clock::now() - ahead.started_at <= kFreshFor) return devices;
  }
  return ListSerialDevices();
}

PortSources SystemPortSources(std::string simulator_folder, std::string by_id_folder) {
  PortSources sources;
  sources.serial_devices = &AvailableSerialDevices;
  sources.by_id_links = [folder = std::move(by_id_folder)] { return ListByIdLinks(folder); };
  sources.simulators = [folder = std::move(simulator_folder)] {
    return ListPublishedPorts(folder);
  };
  return sources;
}

}  // namespace vardolin
