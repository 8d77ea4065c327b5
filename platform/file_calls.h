#pragma once
// The file calls with which the data file, the settings file and the
// provisioning report are read and replaced: the few POSIX calls they need,
// on each system its own way (platform/posix/file_calls.cpp on the C
// library, platform/win32/file_calls.cpp on the Win32 API).
//
// Paths are UTF-8. A call that fails returns -1 (or false, or an empty text)
// and leaves the reason in errno, with the POSIX numbers (ENOENT, EACCES,
// EISDIR, ENOSPC, ...) on every system, so that the callers word their
// messages once.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace vardolin::files {

// How a file is opened.
enum class OpenFor {
  kReading,       // an existing file, read only; never waits (a named pipe, a device)
  kCreateNew,     // a new file for writing; fails with EEXIST when the name is taken
  kAppend,        // an existing file, or a new one, written at its end only; never waits
  kWriteInPlace,  // an existing file for writing over, as it is (not emptied, never created)
};

// A file descriptor, or -1 with errno.
int Open(const std::string& path, OpenFor how);
// Bytes read (0 at the end), or -1 with errno.
long long Read(int fd, void* buffer, std::size_t size);
// Bytes written (possibly fewer than asked), or -1 with errno.
long long Write(int fd, const void* data, std::size_t size);
// Cuts the file of `fd` to `size` bytes: 0, or -1 with errno.
int Truncate(int fd, std::uintmax_t size);
// Puts what was written on the disk: 0, or -1 with errno.
int Sync(int fd);
// 0, or -1 with errno (a write error may show only here).
int Close(int fd);

// What a path or an open file is.
struct Facts {
  bool is_link = false;  // a symbolic link (only from LinkFacts)
  bool is_folder = false;
  bool is_regular = false;  // a plain file; anything else is a device, a pipe, a socket
  std::uintmax_t size = 0;
  unsigned mode = 0;   // the permission bits (POSIX; on Windows 0444 or 0666)
  unsigned owner = 0;  // user and group (POSIX; 0 on Windows)
  unsigned group = 0;
};
// 0, or -1 with errno. PathFacts follows links, LinkFacts does not.
int OpenFacts(int fd, Facts& facts);
int PathFacts(const std::string& path, Facts& facts);
int LinkFacts(const std::string& path, Facts& facts);

// Whether this program may write the file (by its effective user and
// groups); false with errno.
bool MayWrite(const std::string& path);
// Whether a new file can be made in the folder (and found there again);
// false with errno.
bool MayCreateIn(const std::string& folder);
// The full path with every link resolved; empty with errno.
std::string RealPath(const std::string& path);
// Replaces `to` with `from` in one step (a rename over it): 0, or -1 with
// errno.
int Replace(const std::string& from, const std::string& to);
// Removes a file: 0, or -1 with errno.
int Remove(const std::string& path);
// Makes the file of `fd` the owner's and mode of `old`, as far as this
// program may: 0, or -1 with errno when the mode could not be set.
int TakeOwnerAndMode(int fd, const Facts& old);
// Gives a new file of `fd` the permissions that a file the user creates gets
// (0666 less the umask; on Windows it has them already).
void GiveNewFileMode(int fd);
// Makes a rename in `folder` durable where the system needs that; failures
// are not reported (the file itself is complete).
void SyncFolder(const std::string& folder);
// The folder that holds `path`: "." for a bare name, "/" (or a drive's
// root) for a file at the top.
std::string FolderOf(const std::string& path);
// The running program's process id, for names of temporary files.
unsigned long ProcessId();

// UTF-8 texts of a path and back, the same on every system.
std::string PathText(const std::filesystem::path& path);
std::filesystem::path PathOf(const std::string& utf8);

}  // namespace vardolin::files
