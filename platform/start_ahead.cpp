#include "platform/start_ahead.h"

#ifdef VARDOLIN_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include <chrono>
#include <future>
#include <mutex>

namespace vardolin {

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

void StartAhead() {
  Ahead& ahead = Work();
  const std::lock_guard<std::mutex> lock(ahead.mutex);
  if (ahead.started) return;
  ahead.started = true;
  ahead.started_at = Clock::now();
  ahead.ports = std::async(std::launch::async, [] {
#ifdef VARDOLIN_HAVE_FONTCONFIG
    // The toolkit's font database (on Linux, fontconfig) later finds the
    // configuration and the font caches loaded; fontconfig is thread-safe.
    FcInit();
#endif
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

}  // namespace vardolin
