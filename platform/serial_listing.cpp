/*
 * Lets one listing run ahead on a worker thread and hands its result to the first caller that asks
 * for one; other calls list the ports directly.
 */
#include "platform/serial_listing.h"

#include <chrono>
#include <future>
#include <mutex>

namespace vardolin {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFreshFor = std::chrono::seconds(2);

struct Listing {
  std::mutex mutex;
  bool started = false;
  std::future<QList<QSerialPortInfo>> result;
  Clock::time_point started_at;
};

Listing& Prefetch() {
  static Listing listing;
  return listing;
}

}  // namespace

void StartSerialPortListing() {
  Listing& listing = Prefetch();
  const std::lock_guard<std::mutex> lock(listing.mutex);
  if (listing.started) return;
  listing.started = true;
  listing.started_at = Clock::now();
  listing.result = std::async(std::launch::async, [] { return QSerialPortInfo::availablePorts(); });
}

QList<QSerialPortInfo> AvailableSerialPorts() {
  Listing& listing = Prefetch();
  std::future<QList<QSerialPortInfo>> prefetched;
  {
    const std::lock_guard<std::mutex> lock(listing.mutex);
    // Moving the future out leaves the shared one invalid, so a single caller gets the early list.
    // The wait in get() then happens without the mutex held.
    if (listing.result.valid()) prefetched = std::move(listing.result);
  }
  if (prefetched.valid()) {
    QList<QSerialPortInfo> ports = prefetched.get();
    // Age counts from the start of the listing, so one that itself took over two seconds is
    // discarded.
    if (Clock::now() - listing.started_at <= kFreshFor) return ports;
  }
  return QSerialPortInfo::availablePorts();
}

}  // namespace vardolin
