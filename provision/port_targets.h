#pragma once
// Which ports a run uses: the names given on the command line, found in the
// port list as the window's chooser numbers it. Nothing that is not in the
// list is ever opened.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/port_list.h"

namespace vardolin::provision {

struct PortTarget {
  std::string given;  // as the technician named it ("COM3", "/dev/ttyUSB0"); the COM name
                      // for a port found by --all-simulators
  PortEntry entry;
  std::string label;  // the unit's label (PORT=LABEL, --label), or empty
};

// A port name that names no port of the list, names one twice, or is
// ambiguous.
class PortLookupError : public Error {
 public:
  using Error::Error;
};

// The resolved path of a name (symbolic links followed), or empty.
using Canonical = std::function<std::string(const std::string&)>;

// Finds each given name in `entries`:
//  - "COMn" (any case): the entry numbered n;
//  - a path: the entry whose device, by-id link, simulator link or opened
//    path it is, or whose device it leads to;
//  - a name without "/": the by-id link or the simulator link of that name.
// With `all_simulators`, every simulator of the list not named already
// follows, in COM order. Throws PortLookupError for a name that is not in
// the list, a port named twice, and when no port is left at all.
std::vector<PortTarget> ResolvePorts(const std::vector<std::string>& given, bool all_simulators,
                                     const std::vector<PortEntry>& entries,
                                     const Canonical& canonical);
// The same; with `all_usb`, every USB serial adapter of the list not named
// already follows too (after the simulators).
std::vector<PortTarget> ResolvePorts(const std::vector<std::string>& given, bool all_simulators,
                                     bool all_usb, const std::vector<PortEntry>& entries,
                                     const Canonical& canonical);

// "COM3 (/dev/ttyUSB0)".
std::string PortLabel(const PortEntry& entry);

// The entry that a given name names in `entries` (as ResolvePorts finds
// it); nothing when it names none, or more than one port.
std::optional<PortEntry> FindPort(const std::string& name, const std::vector<PortEntry>& entries,
                                  const Canonical& canonical);

}  // namespace vardolin::provision
