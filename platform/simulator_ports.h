#pragma once
// Where running unit simulators publish their pseudo-terminals, and how the
// program tells a live one from what a dead one left behind.
//
// Each running kestrune-sim places, in a per-user folder, a symbolic link
// "<name>" to the slave side of its pseudo-terminal (for example "sim-4711"
// -> "/dev/pts/7") and a lock file "<name>.lock" holding that device path.
// It holds an open-file-description lock (F_OFD_SETLK) on the lock file for
// its whole life, so the kernel drops the lock the moment the simulator
// ends, however it ends; a stopped simulator also removes both files. A
// killed one leaves them behind, unlocked, and its /dev/pts/N may meanwhile
// belong to another program's terminal: such a link is never listed.
//
// The folder is trusted only when it is a real directory (never a symbolic
// link to one, never followed), owned by the user and closed to everyone
// else (mode 0700); links and lock files only when the user owns them.
// Nothing here needs root rights.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace vardolin {

// Whether a character device with this device number (st_rdev) is the slave
// side of a Unix98 pseudo-terminal, /dev/pts/N: majors 136 to 143. A
// published link is listed only then, so that a link to /dev/tty,
// /dev/console, /dev/null or a real serial port is never taken for a
// simulator.
bool IsPseudoTerminalSlave(dev_t device);

// "$XDG_RUNTIME_DIR/kestrune-sim" when XDG_RUNTIME_DIR names a usable
// runtime folder (an absolute path to a real directory of the user's that no
// one else may enter), otherwise "/tmp/kestrune-sim-<uid>".
std::string SimulatorPortFolder();

// Why `folder` cannot hold simulator ports, or nullopt when it can: it must
// be a real directory, owned by the user, with mode 0700. Checked on the
// folder itself (a symbolic link is refused, not followed).
std::optional<std::string> SimulatorFolderProblem(const std::string& folder);

struct PublishedPort {
  std::string link;    // the link in the folder
  std::string device;  // the pseudo-terminal it points at
};

// At most this many ports are listed from one folder, and at most
// kMaxFolderEntries entries of it are looked at.
inline constexpr std::size_t kMaxPublishedPorts = 64;
inline constexpr std::size_t kMaxFolderEntries = 4096;

// The ports of live simulators in `folder`, sorted by link name: links owned
// by the user whose lock file is owned by the user, is locked by a running
// simulator and names the device the link points at, a pseudo-terminal
// slave (IsPseudoTerminalSlave).
// Empty when the folder fails SimulatorFolderProblem().
std::vector<PublishedPort> ListPublishedPorts(const std::string& folder);
// The same with at most `most` of them; `live` (when given) gets how many
// live simulators the folder held, those left out included.
std::vector<PublishedPort> ListPublishedPorts(const std::string& folder, std::size_t most,
                                              std::size_t* live);

// The device behind the published link `link_path` ("<folder>/<name>") while
// the simulator that published it runs, by the same rules as
// ListPublishedPorts(); nullopt when it is not live. A simulator restarted
// under the same name gives the same link a new device, so a reconnect asks
// again each time instead of keeping the old device path.
std::optional<std::string> PublishedPortDevice(const std::string& link_path);
// PublishedPortDevice(link_path).has_value(): only then may the port be
// opened again.
bool PublishedPortAlive(const std::string& link_path);

// A port published for as long as this object lives: what kestrune-sim holds
// while it serves (tests may publish a pseudo-terminal of their own with it).
// Creates `folder` (mode 0700) when missing, takes the lock of `name`, then
// places the link. A link of the user's left under `name` by a simulator
// that has died is replaced; anything else under `name` or `name.lock`, a
// name that a live simulator holds, or a folder that fails
// SimulatorFolderProblem() is refused with an Error (platform/error.h) that
// says why. The destructor removes the link (if it is still ours) and the
// lock file, then drops the lock.
class PortPublication {
 public:
  PortPublication(const std::string& folder, const std::string& name, const std::string& device);
  ~PortPublication();
  PortPublication(const PortPublication&) = delete;
  PortPublication& operator=(const PortPublication&) = delete;

  const std::string& link() const { return link_; }

 private:
  int folder_fd_ = -1;
  int lock_fd_ = -1;
  std::string name_;
  std::string device_;
  std::string link_;
};

}  // namespace vardolin
