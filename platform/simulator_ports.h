#pragma once
// Where running unit simulators publish their pseudo-terminals.
//
// Each running kestrune-sim places one symbolic link in a per-user folder,
// pointing at the slave side of its pseudo-terminal (for example
// "sim-4711" -> "/dev/pts/7"), and removes it when it stops. The port
// chooser lists every link in that folder whose target still exists. No
// root rights are needed: the folder belongs to the user.

#include <string>
#include <vector>

namespace vardolin {

// "$XDG_RUNTIME_DIR/kestrune-sim" when XDG_RUNTIME_DIR is set, otherwise
// "/tmp/kestrune-sim-<uid>".
std::string SimulatorPortFolder();

struct PublishedPort {
  std::string link;    // the link in the folder
  std::string device;  // the pseudo-terminal it points at
};

// The live links of a folder, sorted by link name. Links whose target is
// gone (a simulator that was killed) are skipped.
std::vector<PublishedPort> ListPublishedPorts(const std::string& folder);

}  // namespace vardolin
