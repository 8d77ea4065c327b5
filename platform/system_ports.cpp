#include "platform/system_ports.h"

#include <sys/stat.h>

#include <QSerialPortInfo>
#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>

#include "platform/simulator_ports.h"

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
  std::future<QList<QSerialPortInfo>> ports;
  Clock::time_point started_at;
};

Ahead& Work() {
  static Ahead ahead;
  return ahead;
}

}  // namespace

void ListSerialPortsAhead(std::function<void()> also) {
  Ahead& ahead = Work();
  const std::lock_guard<std::mutex> lock(ahead.mutex);
  if (ahead.started) return;
  ahead.started = true;
  ahead.started_at = Clock::now();
  ahead.ports = std::async(std::launch::async, [also = std::move(also)] {
    if (also) also();
    return QSerialPortInfo::availablePorts();
  });
}

QList<QSerialPortInfo> AvailableSerialPorts() {
  Ahead& ahead = Work();
  std::future<QList<QSerialPortInfo>> listed;
  {
    const std::lock_guard<std::mutex> lock(ahead.mutex);
    if (ahead.ports.valid()) listed = std::move(ahead.ports);
  }
  if (listed.valid()) {
    QList<QSerialPortInfo> ports = listed.get();
    if (Clock::now() - ahead.started_at <= kFreshFor) return ports;
  }
  return QSerialPortInfo::availablePorts();
}

namespace {

std::vector<SerialDevice> SystemSerialDevices() {
  std::vector<SerialDevice> devices;
  for (const QSerialPortInfo& info : AvailableSerialPorts()) {
    SerialDevice device;
    device.path = info.systemLocation().toStdString();
    device.manufacturer = info.manufacturer().toStdString();
    device.product = info.description().toStdString();
    device.serial_number = info.serialNumber().toStdString();
    if (info.hasVendorIdentifier()) device.vendor_id = info.vendorIdentifier();
    if (info.hasProductIdentifier()) device.product_id = info.productIdentifier();
    // The node of a USB adapter is made when it is plugged in.
    struct stat node {};
    if (::stat(device.path.c_str(), &node) == 0) {
      device.appeared_ns =
          static_cast<std::int64_t>(node.st_ctim.tv_sec) * 1000000000 + node.st_ctim.tv_nsec;
    }
    devices.push_back(std::move(device));
  }
  return devices;
}

}  // namespace

PortSources SystemPortSources(std::string simulator_folder, std::string by_id_folder) {
  PortSources sources;
  sources.serial_devices = &SystemSerialDevices;
  sources.by_id_links = [folder = std::move(by_id_folder)] { return ListByIdLinks(folder); };
  sources.simulators = [folder = std::move(simulator_folder)] {
    return ListPublishedPorts(folder);
  };
  return sources;
}

}  // namespace vardolin
