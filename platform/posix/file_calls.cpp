#include "platform/file_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace vardolin::files {

namespace {
void Fill(const struct stat& info, Facts& facts) {
  facts.is_link = S_ISLNK(info.st_mode);
  facts.is_folder = S_ISDIR(info.st_mode);
  facts.is_regular = S_ISREG(info.st_mode);
  facts.size = static_cast<std::uintmax_t>(info.st_size);
  facts.mode = info.st_mode & 07777;
  facts.owner = info.st_uid;
  facts.group = info.st_gid;
}
}  // namespace

int Open(const std::string& path, OpenFor how) {
  switch (how) {
    case OpenFor::kReading:
      // Non-blocking, so that a pipe in the file's place cannot hold the
      // caller before it is known not to be a file.
      return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    case OpenFor::kCreateNew:
      return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    case OpenFor::kAppend: {
      // Non-blocking for the open only: a pipe in the file's place must not
      // hold the caller; a regular file is then written as usual.
      const int fd = ::open(path.c_str(),
                            O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
      if (fd >= 0) ::fcntl(fd, F_SETFL, O_APPEND);
      return fd;
    }
    case OpenFor::kWriteInPlace:
      // Non-blocking for the same reason; the caller has made sure it is a
      // regular file, where the flag changes nothing.
      return ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  }
  errno = EINVAL;
  return -1;
}

long long Read(int fd, void* buffer, std::size_t size) {
  return ::read(fd, buffer, size);
}
long long Write(int fd, const void* data, std::size_t size) {
  return ::write(fd, data, size);
}
int Truncate(int fd, std::uintmax_t size) {
  return ::ftruncate(fd, static_cast<off_t>(size));
}
int Sync(int fd) {
  return ::fsync(fd);
}
int Close(int fd) {
  return ::close(fd);
}

int OpenFacts(int fd, Facts& facts) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return -1;
  Fill(info, facts);
  return 0;
}

int PathFacts(const std::string& path, Facts& facts) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return -1;
  Fill(info, facts);
  return 0;
}

int LinkFacts(const std::string& path, Facts& facts) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return -1;
  Fill(info, facts);
  return 0;
}

bool MayWrite(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool MayCreateIn(const std::string& folder) {
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

std::string RealPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                       &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

int Replace(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str());
}

int Remove(const std::string& path) {
  return ::unlink(path.c_str());
}

int TakeOwnerAndMode(int fd, const Facts& old) {
  // The owner first: a change of owner clears set-id bits. An ordinary user
  // cannot give a file away; the group alone may still be kept.
  if (old.owner != ::geteuid() || old.group != ::getegid()) {
    if (::fchown(fd, old.owner, old.group) != 0) {
      [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), old.group);
    }
  }
  return ::fchmod(fd, old.mode & 07777);
}

void GiveNewFileMode(int fd) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  [[maybe_unused]] const int ignored = ::fchmod(fd, 0666 & ~mask);
}

void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  [[maybe_unused]] const int ignored = ::fsync(fd);
  ::close(fd);
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

unsigned long ProcessId() {
  return static_cast<unsigned long>(::getpid());
}

std::string PathText(const std::filesystem::path& path) {
  return path.string();
}
std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(utf8);
}

}  // namespace vardolin::files
