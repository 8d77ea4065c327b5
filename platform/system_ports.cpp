#include "platform/system_ports.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QSerialPortInfo>
#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>

#include "platform/simulator_ports.h"
#include "platform/tty_devices.h"

namespace vardolin {

std::string SerialByIdFolder() {
  // A variable set to an empty text counts as unset.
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
    device.appeared_ns = NodeAppearedNs(device.path);
    devices.push_back(std::move(device));
    if (devices.size() == kMaxListed) break;
  }
  return devices;
}

std::vector<SerialDevice> ListSerialDevices() {
  // Only a missing result leads to Qt; an empty list from the device tree is an answer and is
  // returned as it is.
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
    // At the usual priority: the thread that starts the toolkit may wait
    // for it.
    if (also) also();
#ifdef __linux__
    // Idle time only: the listing must not slow down the thread that starts
    // the toolkit, which takes the results when they are ready and otherwise
    // does the work itself. (On Linux the nice value set for a thread's own
    // id is that thread's alone.)
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
#endif
    return ListSerialDevices();
  });
}

std::vector<SerialDevice> AvailableSerialDevices() {
  Ahead& ahead = Work();
  {
    const std::lock_guard<std::mutex> lock(ahead.mutex);
    // The listing done ahead, once, when it is done and fresh; never waited
    // for (a busy machine may give its thread no time): listing here takes
    // about a millisecond. An unfinished one stays where it is, so that
    // nothing here waits for its thread to end.
    if (ahead.devices.valid() &&
        ahead.devices.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
      std::vector<SerialDevice> devices = ahead.devices.get();
      if (Clock::now() - ahead.started_at <= kFreshFor) return devices;
    }
  }
  return ListSerialDevices();
}

PortSources SystemPortSources(std::string simulator_folder, std::string by_id_folder) {
  PortSources sources;
  sources.serial_devices = &AvailableSerialDevices;
  // The callables own their folder names, so they stay usable after this function's parameters are
  // gone.
  sources.by_id_links = [folder = std::move(by_id_folder)] { return ListByIdLinks(folder); };
  sources.simulators = [folder = std::move(simulator_folder)] {
    return ListPublishedPorts(folder);
  };
  return sources;
}

}  // namespace vardolin
