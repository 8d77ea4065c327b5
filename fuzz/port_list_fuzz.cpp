// libFuzzer target for the port list behind the chooser.
//
// Built and run by scripts/fuzz (seed corpus in fuzz/corpus/port_list_fuzz).
//
// What a USB adapter says of itself (maker, product, serial number) is
// whatever its firmware holds, and by-id and simulator link names come from
// folders; the input describes a few successive looks at such a system. The
// checks abort on a label with control characters or beyond its length, on a
// cleaned text that a second cleaning would change (a format character left,
// or one made of the bytes around a character that went), on numbers that
// are not in order or that move between looks, on a preselected entry that
// is not the likeliest kind, and on an identity that a device without one
// could match.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "platform/port_list.h"

namespace {

using vardolin::ByIdLink;
using vardolin::PortEntry;
using vardolin::PortKind;
using vardolin::PortSources;
using vardolin::PublishedPort;
using vardolin::SerialDevice;

void CheckText(const std::string& text, std::size_t max) {
  Check(text.size() <= max);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    Check(byte >= 32 && byte != 127);
  }
}

int Rank(const PortEntry& e) {
  switch (e.identity.kind) {
    case PortKind::kUsbAdapter:
      return 0;
    case PortKind::kSimulator:
      return 1;
    case PortKind::kOther:
      break;
  }
  return 2;
}

// A path from a small set, so that looks share devices, or any text.
std::string Path(FuzzedDataProvider& in, const char* prefix) {
  if (in.ConsumeBool()) return prefix + std::to_string(in.ConsumeIntegralInRange(0, 5));
  return in.ConsumeRandomLengthString(300);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);

  std::vector<SerialDevice> devices;
  std::vector<ByIdLink> by_id;
  std::vector<PublishedPort> simulators;
  vardolin::PortRegistry registry(PortSources{[&] { return devices; }, [&] { return by_id; },
                                              [&] { return simulators; }});
  std::map<std::string, int> simulator_numbers;  // link -> number, over all looks

  const int looks = in.ConsumeIntegralInRange(1, 4);
  for (int look = 0; look < looks; ++look) {
    devices.clear();
    by_id.clear();
    simulators.clear();
    for (int i = in.ConsumeIntegralInRange(0, 6); i > 0; --i) {
      SerialDevice d;
      d.path = Path(in, "/dev/ttyUSB");
      d.manufacturer = in.ConsumeRandomLengthString(200);
      d.product = in.ConsumeRandomLengthString(200);
      d.serial_number = in.ConsumeRandomLengthString(80);
      if (in.ConsumeBool()) d.vendor_id = in.ConsumeIntegral<std::uint16_t>();
      if (in.ConsumeBool()) d.product_id = in.ConsumeIntegral<std::uint16_t>();
      d.appeared_ns = in.ConsumeIntegral<std::int64_t>() / 4;
      devices.push_back(d);
    }
    for (int i = in.ConsumeIntegralInRange(0, 4); i > 0; --i) {
      by_id.push_back({Path(in, "/dev/serial/by-id/usb-x"), Path(in, "/dev/ttyUSB"),
                       in.ConsumeIntegral<std::int64_t>() / 4});
    }
    for (int i = in.ConsumeIntegralInRange(0, 4); i > 0; --i) {
      simulators.push_back({Path(in, "/run/kestrune-sim/sim-"), Path(in, "/dev/pts/")});
    }

    const std::vector<PortEntry> entries = registry.Scan();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const PortEntry& e = entries[i];
      Check(e.number >= 1);
      if (i > 0) Check(entries[i - 1].number < e.number);
      // "COM" and a number, the device path and five short parts.
      CheckText(vardolin::EntryLabel(e), 3 + 5 + 2 + vardolin::kMaxNameLength + 3 + 5 * 110);
      CheckText(e.identity.Describe(), 200);
      // Only a device with an identity is ever recognised, by itself first.
      Check(vardolin::SameDevice(e.identity, e.identity) == e.identity.Stable());
      Check(!e.open_path.empty() && !e.device.empty());
      const auto last = registry.LastSeen(e.number);
      Check(last && last->device == e.device);
      if (e.identity.kind == PortKind::kSimulator) {
        const auto [it, added] = simulator_numbers.emplace(e.identity.simulator_link, e.number);
        Check(it->second == e.number);  // a simulator keeps its number for the run
      }
    }
    const auto preferred = vardolin::PreferredEntry(entries);
    Check(preferred.has_value() == !entries.empty());
    if (preferred) {
      Check(*preferred < entries.size());
      for (const PortEntry& e : entries) Check(Rank(entries[*preferred]) <= Rank(e));
    }
  }

  const std::string text = in.ConsumeRandomLengthString(400);
  const std::size_t max = in.ConsumeIntegralInRange<std::size_t>(0, 100);
  const std::string clean = vardolin::CleanDeviceText(text, max);
  CheckText(clean, max + 3);
  // Nothing left that a cleaning would take out: no format character, also
  // none made of the bytes around one that went.
  Check(vardolin::CleanDeviceText(clean, SIZE_MAX) == clean);
  return 0;
}
