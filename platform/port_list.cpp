#include "platform/port_list.h"

#include "platform/translate.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>
#include <utility>

namespace vardolin {

namespace {

// Texts from a device (USB descriptor strings, link names) are shown at
// most this long.
constexpr std::size_t kMaxTextShown = 64;
// Both limits count bytes and leave out the three dots of a cut, so a shortened link name can take
// 99 bytes.
constexpr std::size_t kMaxLinkNameShown = 96;

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Four digits and the terminating zero fill the buffer exactly; 0x403 becomes "0403".
std::string Hex4(std::uint16_t value) {
  char text[5];
  std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(value));
  return text;
}

// Keeps the front of the list, so the caller's order decides what survives: of 300 elements the
// first 256 stay.
template <typename T>
void CapList(std::vector<T>& list) {
  if (list.size() > kMaxListed) list.resize(kMaxListed);
}

}  // namespace

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, with
// its code point in `code`; 0 when it starts with no such sequence (a stray
// byte, an overlong form, a surrogate, a sequence cut short).
std::size_t DecodeUtf8(std::string_view text, char32_t& code) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = at(0);
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range of the second byte
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((at(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (at(i) & 0x3F);
  }
  return length;
}

// Characters that a text from a device may hold but that must never reach
// the screen: the C1 controls, every format character (category Cf: the
// bidirectional embeddings, overrides and isolates that can make a name read
// backwards, zero-width characters, the byte-order mark, tags), and the line
// and paragraph separators, which break a label like a line end.
bool IsHiddenCharacter(char32_t code) {
  static constexpr std::pair<char32_t, char32_t> kRanges[] = {
      {0x0080, 0x009F},    // C1 controls
      {0x00AD, 0x00AD},    // soft hyphen
      {0x0600, 0x0605},    // Arabic number signs
      {0x061C, 0x061C},    // Arabic letter mark
      {0x06DD, 0x06DD},    // Arabic end of ayah
      {0x070F, 0x070F},    // Syriac abbreviation mark
      {0x0890, 0x0891},    // Arabic pound and piastre marks above
      {0x08E2, 0x08E2},    // Arabic disputed end of ayah
      {0x180E, 0x180E},    // Mongolian vowel separator
      {0x200B, 0x200F},    // zero-width space, joiners, left-to-right and right-to-left marks
      {0x2028, 0x2029},    // line and paragraph separators
      {0x202A, 0x202E},    // bidirectional embeddings and overrides
      {0x2060, 0x2064},    // word joiner, invisible operators
      {0x2066, 0x206F},    // bidirectional isolates, deprecated format characters
      {0xFEFF, 0xFEFF},    // zero-width no-break space, byte-order mark
      {0xFFF9, 0xFFFB},    // interlinear annotation
      {0x110BD, 0x110BD},  // Kaithi number sign
      {0x110CD, 0x110CD}, {0x13430, 0x1343F},  // Egyptian hieroglyph format controls
      {0x1BCA0, 0x1BCA3},                      // shorthand format controls
      {0x1D173, 0x1D17A},                      // musical symbol format controls
      {0xE0001, 0xE0001},                      // language tag
      {0xE0020, 0xE007F},                      // tags
  };
  for (const auto& [first, last] : kRanges) {
    if (code >= first && code <= last) return true;
  }
  return false;
}

// `text` without control bytes and hidden characters, one pass.
std::string StripHidden(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    char32_t code = 0;
    std::size_t length = DecodeUtf8(text, code);
    const bool hidden = length > 0 && IsHiddenCharacter(code);
    if (length == 0) {
      // A byte that is no UTF-8 is kept as it is, on its own.
      length = 1;
      code = static_cast<unsigned char>(text.front());
    }
    if (!hidden && code >= 32 && code != 127) out += text.substr(0, length);
    text.remove_prefix(length);
  }
  return out;
}

}  // namespace

std::string CleanDeviceText(std::string_view text, std::size_t max_bytes) {
  // A byte taken out can join the stray bytes around it into a character
  // that must go too ("\xE2\x80\n\xAE" is U+202E without its line feed):
  // again until nothing goes.
  std::string clean = StripHidden(text);
  for (std::string again = StripHidden(clean); again.size() != clean.size();
       again = StripHidden(clean)) {
    clean = std::move(again);
  }
  if (clean.size() <= max_bytes) return clean;
  // Cut at a character boundary.
  std::string_view rest = clean;
  std::string out;
  while (!rest.empty()) {
    char32_t code = 0;
    const std::size_t length = std::max<std::size_t>(1, DecodeUtf8(rest, code));
    if (out.size() + length > max_bytes) break;
    out += rest.substr(0, length);
    rest.remove_prefix(length);
  }
  return out + "...";
}

bool PortIdentity::Stable() const {
  switch (kind) {
    case PortKind::kSimulator:
      return !simulator_link.empty();
    case PortKind::kUsbAdapter:
      return !by_id.empty() || !instance_id.empty() || !serial_number.empty();
    case PortKind::kOther:
      return false;
  }
  return false;
}

std::string PortIdentity::Describe() const {
  switch (kind) {
    case PortKind::kSimulator:
      return "the simulator port " + CleanDeviceText(BaseName(simulator_link), kMaxLinkNameShown);
    case PortKind::kUsbAdapter:
      if (!by_id.empty()) {
        return "the USB adapter " + CleanDeviceText(BaseName(by_id), kMaxLinkNameShown);
      }
      if (!instance_id.empty()) {
        return "the USB adapter " + CleanDeviceText(instance_id, kMaxLinkNameShown);
      }
      if (!serial_number.empty()) {
        return "the USB adapter " + Hex4(vendor_id) + ":" + Hex4(product_id) +
               " with serial number " + CleanDeviceText(serial_number, kMaxTextShown);
      }
      return "the USB adapter";
    case PortKind::kOther:
      break;
  }
  return "the device";
}

bool SameDevice(const PortIdentity& opened, const PortIdentity& found) {
  if (!opened.Stable() || !found.Stable() || opened.kind != found.kind) return false;
  if (opened.kind == PortKind::kSimulator) return opened.simulator_link == found.simulator_link;
  // A USB adapter: by its by-id name where both have one (udev makes the
  // link a moment after the device node), else by its serial number.
  if (!opened.by_id.empty() && !found.by_id.empty()) return opened.by_id == found.by_id;
  // On Windows by its device instance ID, which Windows keeps for the same
  // adapter (and gives its COM number by).
  if (!opened.instance_id.empty() && !found.instance_id.empty()) {
    return opened.instance_id == found.instance_id;
  }
  return !opened.serial_number.empty() && opened.serial_number == found.serial_number &&
         opened.vendor_id == found.vendor_id && opened.product_id == found.product_id;
}

std::string EntryLabel(const PortEntry& entry) {
  std::string label =
      "COM" + std::to_string(entry.number) + "  " + CleanDeviceText(entry.device, kMaxNameLength);
  auto add = [&label](const std::string& part) {
    if (!part.empty()) label += "  " + part;
  };
  if (entry.identity.kind == PortKind::kSimulator) {
    add("kestrune-sim " +
        CleanDeviceText(BaseName(entry.identity.simulator_link), kMaxLinkNameShown));
    return label;
  }
  const std::string manufacturer = CleanDeviceText(entry.manufacturer, kMaxTextShown);
  const std::string product = CleanDeviceText(entry.product, kMaxTextShown);
  // Products often repeat the maker's name ("FTDI" and "FTDI FT232R").
  if (!manufacturer.empty() && product.rfind(manufacturer, 0) != 0) {
    add(product.empty() ? manufacturer : manufacturer + " " + product);
  } else {
    add(product);
  }
  if (entry.vendor_id && entry.product_id)
    add(Hex4(*entry.vendor_id) + ":" + Hex4(*entry.product_id));
  if (!entry.serial_number.empty())
    add(Fill(Translate("Port", "serial %1"),
             {CleanDeviceText(entry.serial_number, kMaxTextShown)}));
  if (!entry.identity.by_id.empty()) {
    add("by-id " + CleanDeviceText(BaseName(entry.identity.by_id), kMaxLinkNameShown));
  }
  return label;
}

std::optional<std::size_t> PreferredEntry(const std::vector<PortEntry>& entries) {
  if (entries.empty()) return std::nullopt;
  auto rank = [](const PortEntry& e) {
    switch (e.identity.kind) {
      case PortKind::kUsbAdapter:
        return 0;
      case PortKind::kSimulator:
        return 1;
      case PortKind::kOther:
        break;
    }
    return 2;
  };
  // Smaller is better: the rank, then the later appearance, then for
  // adapters and simulators the later number (seen later in the run), for
  // other devices the lower number (COM1 before COM2).
  auto key = [&](const PortEntry& e) {
    const int r = rank(e);
    // Tuples compare element by element, and the minus signs turn "later" into "smaller". Two
    // adapters that both appeared at 0 with numbers 3 and 5 give (0, 0, -3) and (0, 0, -5), so
    // COM5 wins.
    return std::make_tuple(r, -e.appeared_ns, r == 2 ? e.number : -e.number);
  };
  std::size_t best = 0;
  for (std::size_t i = 1; i < entries.size(); ++i) {
    if (key(entries[i]) < key(entries[best])) best = i;
  }
  return best;
}

PortRegistry::PortRegistry(PortSources sources) : sources_(std::move(sources)) {}

// The number is the key's index plus one. Keys must not be removed or reordered, or ports would
// change their numbers during the run.
int PortRegistry::NumberOf(const std::string& key) {
  auto it = std::find(keys_.begin(), keys_.end(), key);
  if (it != keys_.end()) return static_cast<int>(it - keys_.begin()) + 1;
  // Keys already known are still found above once the limit is reached; only new ones get 0, which
  // makes Scan leave the port out.
  if (keys_.size() >= kMaxNumbers) return 0;
  keys_.push_back(key);
  // Keeps both vectors the same length; Scan fills this blank entry as soon as it has the number.
  last_seen_.emplace_back();
  return static_cast<int>(keys_.size());
}

std::vector<PortEntry> PortRegistry::Scan() {
  if (sources_.system_numbered) {
    std::vector<PortEntry> entries = sources_.system_numbered();
    std::erase_if(entries, [](const PortEntry& e) { return e.number < 1 || e.open_path.empty(); });
    std::sort(entries.begin(), entries.end(),
              [](const PortEntry& a, const PortEntry& b) { return a.number < b.number; });
    entries.erase(
        std::unique(entries.begin(), entries.end(),
                    [](const PortEntry& a, const PortEntry& b) { return a.number == b.number; }),
        entries.end());
    CapList(entries);
    for (const PortEntry& entry : entries) {
      std::erase_if(system_last_seen_,
                    [&](const PortEntry& seen) { return seen.number == entry.number; });
      system_last_seen_.push_back(entry);
    }
    return entries;
  }
  std::vector<SerialDevice> devices;
  if (sources_.serial_devices) devices = sources_.serial_devices();
  std::vector<ByIdLink> by_id;
  if (sources_.by_id_links) by_id = sources_.by_id_links();
  std::vector<PublishedPort> simulators;
  if (sources_.simulators) simulators = sources_.simulators();
  // Nothing without a name to open.
  std::erase_if(devices, [](const SerialDevice& d) { return d.path.empty(); });
  std::erase_if(by_id, [](const ByIdLink& l) { return l.path.empty() || l.device.empty(); });
  std::erase_if(simulators,
                [](const PublishedPort& p) { return p.link.empty() || p.device.empty(); });
  CapList(devices);
  CapList(by_id);
  CapList(simulators);

  // The by-id name of each device (the first by name when a device has
  // several), and the devices that only the by-id folder knows.
  std::sort(by_id.begin(), by_id.end(),
            [](const ByIdLink& a, const ByIdLink& b) { return a.path < b.path; });
  std::map<std::string, const ByIdLink*> by_id_of;
  for (const ByIdLink& link : by_id) by_id_of.emplace(link.device, &link);
  for (const ByIdLink& link : by_id) {
    const bool listed = std::any_of(devices.begin(), devices.end(),
                                    [&](const SerialDevice& d) { return d.path == link.device; });
    if (!listed && by_id_of[link.device] == &link) {
      devices.push_back({link.device, {}, {}, {}, {}, {}, link.appeared_ns});
    }
  }
  std::sort(devices.begin(), devices.end(),
            [](const SerialDevice& a, const SerialDevice& b) { return a.path < b.path; });
  devices.erase(
      std::unique(devices.begin(), devices.end(),
                  [](const SerialDevice& a, const SerialDevice& b) { return a.path == b.path; }),
      devices.end());

  // A serial number tells an adapter apart only when no other listed
  // device has the same one (the ports of a multi-port adapter share it).
  auto serial_key = [](const SerialDevice& d) {
    return d.serial_number.empty() || !d.vendor_id || !d.product_id
               ? std::string()
               : Hex4(*d.vendor_id) + ":" + Hex4(*d.product_id) + ":" + d.serial_number;
  };
  std::map<std::string, int> serial_uses;
  for (const SerialDevice& d : devices) {
    if (const std::string key = serial_key(d); !key.empty()) ++serial_uses[key];
  }

  std::vector<PortEntry> entries;
  auto add = [&](PortEntry entry, const std::string& key) {
    entry.number = NumberOf(key);
    if (entry.number == 0) return;
    // One entry per port: the same link twice, or two devices under one
    // by-id name, list the first only.
    if (std::any_of(entries.begin(), entries.end(),
                    [&](const PortEntry& e) { return e.number == entry.number; })) {
      return;
    }
    last_seen_[entry.number - 1] = entry;
    entries.push_back(std::move(entry));
  };
  for (const SerialDevice& d : devices) {
    PortEntry entry;
    entry.device = d.path;
    entry.open_path = d.path;
    entry.manufacturer = d.manufacturer;
    entry.product = d.product;
    entry.vendor_id = d.vendor_id;
    entry.product_id = d.product_id;
    entry.serial_number = d.serial_number;
    entry.appeared_ns = d.appeared_ns;
    const auto link = by_id_of.find(d.path);
    if (link != by_id_of.end()) {
      entry.identity.by_id = link->second->path;
      entry.open_path = link->second->path;
      entry.appeared_ns = std::max(entry.appeared_ns, link->second->appeared_ns);
    }
    const std::string serial = serial_key(d);
    const bool serial_unique = !serial.empty() && serial_uses[serial] == 1;
    if (d.vendor_id || link != by_id_of.end()) {
      entry.identity.kind = PortKind::kUsbAdapter;
      if (serial_unique) {
        entry.identity.serial_number = d.serial_number;
        entry.identity.vendor_id = *d.vendor_id;
        entry.identity.product_id = *d.product_id;
      }
    }
    std::string key = "dev:" + d.path;
    if (serial_unique) {
      key = "usb:" + serial;
    } else if (!entry.identity.by_id.empty()) {
      key = "by-id:" + entry.identity.by_id;
    }
    add(std::move(entry), key);
  }
  for (const PublishedPort& published : simulators) {
    PortEntry entry;
    entry.device = published.device;
    entry.open_path = published.link;
    entry.identity.kind = PortKind::kSimulator;
    entry.identity.simulator_link = published.link;
    add(std::move(entry), "sim:" + published.link);
  }
  std::sort(entries.begin(), entries.end(),
            [](const PortEntry& a, const PortEntry& b) { return a.number < b.number; });
  return entries;
}

std::optional<PortEntry> PortRegistry::LastSeen(int number) const {
  for (const PortEntry& seen : system_last_seen_) {
    if (seen.number == number) return seen;
  }
  if (number < 1 || number > static_cast<int>(last_seen_.size())) return std::nullopt;
  return last_seen_[number - 1];
}

}  // namespace vardolin
