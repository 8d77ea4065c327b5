#include "provision/port_targets.h"

#include <algorithm>
#include <optional>

namespace vardolin::provision {

namespace {

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// n of "COMn", in any case; nothing for another name.
std::optional<int> ComNumberOf(const std::string& name) {
  // Eight characters leave room for five digits, so number stays at or below 99999 and cannot
  // overflow. "COM" without a digit is too short.
  if (name.size() < 4 || name.size() > 8) return std::nullopt;
  for (std::size_t i = 0; i < 3; ++i) {
    // Clearing bit 0x20 makes a lower-case ASCII letter a capital: 'c' (0x63) becomes 'C' (0x43).
    const char c = static_cast<char>(name[i] & ~0x20);
    if (c != "COM"[i]) return std::nullopt;
  }
  int number = 0;
  for (std::size_t i = 3; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
    number = number * 10 + (name[i] - '0');
  }
  return number;
}

// The pointers lead into entries, which must outlive the result. One entry can be found twice,
// when its by-id link and its simulator link have the same base name, so the caller has to compare
// port numbers and not just count the hits.
std::vector<const PortEntry*> Matches(const std::string& name,
                                      const std::vector<PortEntry>& entries,
                                      const Canonical& canonical) {
  std::vector<const PortEntry*> found;
  auto take = [&](auto&& predicate) {
    for (const PortEntry& entry : entries) {
      // An entry without a positive number cannot be chosen by any kind of name. This is also why
      // "COM0" finds nothing.
      if (entry.number > 0 && predicate(entry)) found.push_back(&entry);
    }
  };
  // A name of the form COMn is decided by its number alone: if no entry has it, the name is not
  // tried as a link.
  if (const std::optional<int> number = ComNumberOf(name)) {
    take([&](const PortEntry& e) { return e.number == *number; });
    return found;
  }
  if (name.find('/') != std::string::npos) {
    take([&](const PortEntry& e) {
      return name == e.device || name == e.open_path || name == e.identity.by_id ||
             name == e.identity.simulator_link;
    });
    if (!found.empty() || !canonical) return found;
    // Another link to a listed device (a second by-id name, a path with
    // "..").
    const std::string real = canonical(name);
    // An empty result means the path could not be resolved, and it must not be compared with the
    // devices.
    if (real.empty()) return found;
    take([&](const PortEntry& e) { return real == e.device; });
    return found;
  }
  take([&](const PortEntry& e) {
    return !e.identity.by_id.empty() && BaseName(e.identity.by_id) == name;
  });
  take([&](const PortEntry& e) {
    return !e.identity.simulator_link.empty() && BaseName(e.identity.simulator_link) == name;
  });
  return found;
}

// Tells the user in an error message what could have been given. Nine entries show as eight labels
// and ", ...".
std::string Listed(const std::vector<PortEntry>& entries) {
  if (entries.empty()) return "the port list is empty";
  std::string text = "the ports are ";
  std::size_t shown = 0;
  for (const PortEntry& entry : entries) {
    if (shown == 8) {
      text += ", ...";
      break;
    }
    text += (shown++ == 0 ? "" : ", ") + PortLabel(entry);
  }
  return text;
}

}  // namespace

std::string PortLabel(const PortEntry& entry) {
  return "COM" + std::to_string(entry.number) + " (" + CleanDeviceText(entry.device, 120) + ")";
}

std::optional<PortEntry> FindPort(const std::string& name, const std::vector<PortEntry>& entries,
                                  const Canonical& canonical) {
  const std::vector<const PortEntry*> found = Matches(name, entries, canonical);
  if (found.empty()) return std::nullopt;
  for (const PortEntry* entry : found) {
    if (entry->number != found.front()->number) return std::nullopt;
  }
  return *found.front();
}

std::vector<PortTarget> ResolvePorts(const std::vector<std::string>& given, bool all_simulators,
                                     const std::vector<PortEntry>& entries,
                                     const Canonical& canonical) {
  return ResolvePorts(given, all_simulators, false, entries, canonical);
}

std::vector<PortTarget> ResolvePorts(const std::vector<std::string>& given, bool all_simulators,
                                     bool all_usb, const std::vector<PortEntry>& entries,
                                     const Canonical& canonical) {
  std::vector<PortTarget> targets;
  auto taken = [&](const PortEntry& entry) -> const PortTarget* {
    for (const PortTarget& target : targets) {
      if (target.entry.number == entry.number) return &target;
    }
    return nullptr;
  };
  for (const std::string& name : given) {
    const std::string shown = CleanDeviceText(name, 200);
    const std::vector<const PortEntry*> found = Matches(name, entries, canonical);
    if (found.empty()) {
      throw PortLookupError("No port '" + shown + "': " + Listed(entries) + ".");
    }
    if (found.size() > 1 && std::any_of(found.begin(), found.end(), [&](const PortEntry* e) {
          return e->number != found.front()->number;
        })) {
      throw PortLookupError("'" + shown + "' names more than one port (" + PortLabel(*found[0]) +
                            ", " + PortLabel(*found[1]) + "): give its COM name or its device.");
    }
    if (const PortTarget* before = taken(*found.front())) {
      throw PortLookupError("'" + shown + "' and '" + CleanDeviceText(before->given, 200) +
                            "' are the same port, " + PortLabel(*found.front()) + ".");
    }
    targets.push_back({name, *found.front(), {}});
  }
  if (all_simulators) {
    std::vector<PortEntry> simulators;
    for (const PortEntry& entry : entries) {
      if (entry.number > 0 && entry.identity.kind == PortKind::kSimulator && !taken(entry)) {
        simulators.push_back(entry);
      }
    }
    std::sort(simulators.begin(), simulators.end(),
              [](const PortEntry& a, const PortEntry& b) { return a.number < b.number; });
    for (const PortEntry& entry : simulators) {
      targets.push_back({"COM" + std::to_string(entry.number), entry, {}});
    }
  }
  if (all_usb) {
    std::vector<PortEntry> adapters;
    for (const PortEntry& entry : entries) {
      if (entry.number > 0 && entry.identity.kind == PortKind::kUsbAdapter && !taken(entry)) {
        adapters.push_back(entry);
      }
    }
    std::sort(adapters.begin(), adapters.end(),
              [](const PortEntry& a, const PortEntry& b) { return a.number < b.number; });
    for (const PortEntry& entry : adapters) {
      targets.push_back({"COM" + std::to_string(entry.number), entry, {}});
    }
  }
  if (targets.empty()) {
    throw PortLookupError(all_simulators && all_usb ? "No kestrune-sim is running and no USB "
                                                      "serial adapter is plugged in."
                          : all_simulators ? "No kestrune-sim is running: no simulator has "
                                             "published a port."
                          : all_usb        ? "No USB serial adapter is plugged in."
                                           : "No port given.");
  }
  return targets;
}

}  // namespace vardolin::provision
