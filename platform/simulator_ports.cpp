#include "platform/simulator_ports.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/error.h"

namespace vardolin {

namespace {

constexpr std::string_view kLockSuffix = ".lock";
constexpr std::size_t kMaxLockFile = PATH_MAX + 1;  // a device path and its line end

// A file descriptor closed with its owner.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.release();
    }
    return *this;
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

std::string Octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

bool OwnedByUs(const struct stat& info) {
  return info.st_uid == ::geteuid();
}

// The folder opened without following a link in its place, when it is a
// directory of the user's with mode 0700; else the reason in `problem`.
Fd OpenFolder(const std::string& folder, std::string& problem) {
  Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) {
    const int error = errno;
    struct stat info {};
    if (::lstat(folder.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
      problem = folder + " is a symbolic link, not a folder";
    } else if (error == ENOTDIR) {
      problem = folder + " is not a folder";
    } else {
      problem = folder + ": " + std::strerror(error);
    }
    return Fd();
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    problem = folder + ": " + std::strerror(errno);
    return Fd();
  }
  if (!OwnedByUs(info)) {
    problem = folder + " belongs to another user (uid " + std::to_string(info.st_uid) + ")";
    return Fd();
  }
  if ((info.st_mode & 0777) != 0700) {
    problem = folder + " has mode " + Octal(info.st_mode) +
              "; it must be 0700 (open to its owner only)";
    return Fd();
  }
  return fd;
}

bool IsPortName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         !(name.size() > kLockSuffix.size() && name.ends_with(kLockSuffix)) &&
         name != kLockSuffix;
}

std::string LockName(const std::string& name) {
  return name + std::string(kLockSuffix);
}

// The device of the link `name` in the open folder, when the simulator that
// published it still runs.
//
// Whether it runs is asked with F_OFD_GETLK: the kernel tells whether a read
// lock would conflict with a lock someone holds, without taking one. The test
// therefore never holds the lock itself, even for a moment, so a simulator
// that is just taking its lock (a restart under the same name) can never
// find it taken by a reader and fail. The answer is about the open lock
// file the simulator locked; the device written in it must match the link,
// so a link and a lock file of different simulators are never taken
// together.
std::optional<std::string> LiveDevice(int folder_fd, const std::string& name) {
  if (!IsPortName(name)) return std::nullopt;
  struct stat link_info {};
  if (::fstatat(folder_fd, name.c_str(), &link_info, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISLNK(link_info.st_mode) || !OwnedByUs(link_info)) {
    return std::nullopt;
  }
  char target[PATH_MAX];
  const ssize_t length = ::readlinkat(folder_fd, name.c_str(), target, sizeof target);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target || target[0] != '/') {
    return std::nullopt;
  }
  const std::string device(target, static_cast<std::size_t>(length));

  const Fd lock(::openat(folder_fd, LockName(name).c_str(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat lock_info {};
  if (lock.get() < 0 || ::fstat(lock.get(), &lock_info) != 0 || !S_ISREG(lock_info.st_mode) ||
      !OwnedByUs(lock_info) || lock_info.st_size > static_cast<off_t>(kMaxLockFile)) {
    return std::nullopt;
  }
  struct flock probe {};
  probe.l_type = F_RDLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 0;
  probe.l_len = 0;  // the whole file
  probe.l_pid = 0;
  if (::fcntl(lock.get(), F_OFD_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) {
    return std::nullopt;  // nobody holds it: the simulator has ended
  }
  std::string recorded(kMaxLockFile, '\0');
  const ssize_t n = ::pread(lock.get(), recorded.data(), recorded.size(), 0);
  if (n < 0 || recorded.substr(0, static_cast<std::size_t>(n)) != device + "\n") {
    return std::nullopt;
  }
  struct stat device_info {};
  if (::stat(device.c_str(), &device_info) != 0 || !S_ISCHR(device_info.st_mode) ||
      !IsPseudoTerminalSlave(device_info.st_rdev)) {
    return std::nullopt;
  }
  return device;
}

[[noreturn]] void Refuse(const std::string& message) {
  throw Error(message);
}

[[noreturn]] void SystemFailure(const std::string& what) {
  throw Error(what + ": " + std::strerror(errno));
}

}  // namespace

bool IsPseudoTerminalSlave(dev_t device) {
  // UNIX98_PTY_SLAVE_MAJOR and the seven majors after it
  // (UNIX98_PTY_MAJOR_COUNT), whatever devpts instance the node belongs to.
  const unsigned int major_number = major(device);
  return major_number >= 136 && major_number <= 143;
}

std::string SimulatorPortFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
    const std::string folder(runtime);
    struct stat info {};
    if (folder.size() < PATH_MAX - 64 && ::lstat(folder.c_str(), &info) == 0 &&
        S_ISDIR(info.st_mode) && OwnedByUs(info) && (info.st_mode & 077) == 0) {
      return folder + "/kestrune-sim";
    }
  }
  return "/tmp/kestrune-sim-" + std::to_string(::geteuid());
}

std::optional<std::string> SimulatorFolderProblem(const std::string& folder) {
  std::string problem;
  if (OpenFolder(folder, problem).get() < 0) return problem;
  return std::nullopt;
}

std::vector<PublishedPort> ListPublishedPorts(const std::string& folder) {
  return ListPublishedPorts(folder, kMaxPublishedPorts, nullptr);
}

std::vector<PublishedPort> ListPublishedPorts(const std::string& folder, std::size_t most,
                                              std::size_t* live) {
  if (live) *live = 0;
  std::vector<PublishedPort> ports;
  std::string problem;
  Fd folder_fd = OpenFolder(folder, problem);
  if (folder_fd.get() < 0) return ports;
  // The entries are read through the folder that was checked, whatever
  // happens to its path meanwhile.
  const int listing_fd = ::dup(folder_fd.get());
  if (listing_fd < 0) return ports;
  DIR* dir = ::fdopendir(listing_fd);
  if (!dir) {
    ::close(listing_fd);
    return ports;
  }
  std::size_t seen = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (++seen > kMaxFolderEntries) break;
    const std::string name = entry->d_name;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
    if (const auto device = LiveDevice(folder_fd.get(), name)) {
      ports.push_back({folder + "/" + name, *device});
    }
  }
  ::closedir(dir);
  std::sort(ports.begin(), ports.end(),
            [](const PublishedPort& a, const PublishedPort& b) { return a.link < b.link; });
  if (live) *live = ports.size();
  if (ports.size() > most) ports.resize(most);
  return ports;
}

std::optional<std::string> PublishedPortDevice(const std::string& link_path) {
  const std::size_t slash = link_path.rfind('/');
  if (slash == std::string::npos || slash == 0) return std::nullopt;
  std::string problem;
  const Fd folder_fd = OpenFolder(link_path.substr(0, slash), problem);
  if (folder_fd.get() < 0) return std::nullopt;
  return LiveDevice(folder_fd.get(), link_path.substr(slash + 1));
}

bool PublishedPortAlive(const std::string& link_path) {
  return PublishedPortDevice(link_path).has_value();
}

PortPublication::PortPublication(const std::string& folder, const std::string& name,
                                 const std::string& device)
    : name_(name), device_(device), link_(folder + "/" + name) {
  if (!IsPortName(name)) {
    Refuse("cannot publish the port as '" + name +
           "': a plain file name is needed, not ending in .lock");
  }
  if (device.empty() || device[0] != '/' || device.size() >= PATH_MAX) {
    Refuse("cannot publish '" + device + "': not an absolute device path");
  }
  // The folder: created for the user alone when missing; an existing one
  // must already be the user's alone.
  const std::filesystem::path path(folder);
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
  }
  const bool created = ::mkdir(folder.c_str(), 0700) == 0;
  if (!created && errno != EEXIST) SystemFailure("cannot create the simulator folder " + folder);
  if (created) {
    // Whatever the umask took away; on the folder made just now, not on
    // anything that might have taken its place.
    const Fd fresh(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (fresh.get() >= 0 && ::fstat(fresh.get(), &info) == 0 && OwnedByUs(info)) {
      ::fchmod(fresh.get(), 0700);
    }
  }
  std::string problem;
  Fd folder_fd = OpenFolder(folder, problem);
  if (folder_fd.get() < 0) {
    Refuse("will not publish in " + folder + ": " + problem +
           ". Remove it, or choose another folder with --publish-dir.");
  }

  // The lock of the name. A lock file that its last holder removed while
  // this one opened it is no lock any more: open it again.
  const std::string lock_name = LockName(name);
  Fd lock_fd;
  for (int attempt = 0; lock_fd.get() < 0; ++attempt) {
    if (attempt == 100) Refuse("cannot take the lock " + folder + "/" + lock_name);
    Fd candidate(::openat(folder_fd.get(), lock_name.c_str(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (candidate.get() < 0) SystemFailure("cannot open the lock " + folder + "/" + lock_name);
    struct stat info {};
    if (::fstat(candidate.get(), &info) != 0 || !S_ISREG(info.st_mode) || !OwnedByUs(info)) {
      Refuse(folder + "/" + lock_name + " is not a lock file of yours; it is left alone.");
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    lock.l_pid = 0;
    if (::fcntl(candidate.get(), F_OFD_SETLK, &lock) != 0) {
      if (errno == EAGAIN || errno == EACCES) {
        Refuse("another kestrune-sim already serves the port " + link_);
      }
      SystemFailure("cannot lock " + folder + "/" + lock_name);
    }
    struct stat now {};
    if (::fstatat(folder_fd.get(), lock_name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        now.st_dev == info.st_dev && now.st_ino == info.st_ino) {
      lock_fd = Fd(candidate.release());
    }
  }

  try {
    // With the lock held, whatever stands under the name is no live
    // simulator's: a link of ours left by one that died is replaced, anything
    // else is left alone.
    struct stat old {};
    if (::fstatat(folder_fd.get(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
      if (!S_ISLNK(old.st_mode) || !OwnedByUs(old)) {
        Refuse(link_ + " exists and is not a simulator link of yours; it is left alone.");
      }
      if (::unlinkat(folder_fd.get(), name.c_str(), 0) != 0) {
        SystemFailure("cannot replace the stale link " + link_);
      }
    } else if (errno != ENOENT) {
      SystemFailure(link_);
    }
    // The lock file names the device before the link points at it.
    const std::string recorded = device + "\n";
    if (::ftruncate(lock_fd.get(), 0) != 0 ||
        ::pwrite(lock_fd.get(), recorded.data(), recorded.size(), 0) !=
            static_cast<ssize_t>(recorded.size())) {
      SystemFailure("cannot write the lock " + folder + "/" + lock_name);
    }
    if (::symlinkat(device.c_str(), folder_fd.get(), name.c_str()) != 0) {
      SystemFailure("cannot publish " + link_);
    }
  } catch (...) {
    // Refused with the lock held: the lock file made for it goes too.
    ::unlinkat(folder_fd.get(), lock_name.c_str(), 0);
    throw;
  }
  folder_fd_ = folder_fd.release();
  lock_fd_ = lock_fd.release();
}

PortPublication::~PortPublication() {
  // Only our own link: should someone have replaced it, leave theirs.
  struct stat info {};
  char target[PATH_MAX];
  if (::fstatat(folder_fd_, name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(info.st_mode) && OwnedByUs(info)) {
    const ssize_t length = ::readlinkat(folder_fd_, name_.c_str(), target, sizeof target);
    if (length > 0 && std::string(target, static_cast<std::size_t>(length)) == device_) {
      ::unlinkat(folder_fd_, name_.c_str(), 0);
    }
  }
  // The lock file goes while the lock is still held, so nobody can have
  // taken it in between; then the lock goes with the descriptor.
  struct stat mine {};
  struct stat there {};
  const std::string lock_name = LockName(name_);
  if (::fstat(lock_fd_, &mine) == 0 &&
      ::fstatat(folder_fd_, lock_name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
      mine.st_dev == there.st_dev && mine.st_ino == there.st_ino) {
    ::unlinkat(folder_fd_, lock_name.c_str(), 0);
  }
  ::close(lock_fd_);
  ::close(folder_fd_);
}

}  // namespace vardolin
