#include "platform/file_calls.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <string>

namespace vardolin::files {

namespace {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) {
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                          size);
  }
  return wide;
}

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                          nullptr, nullptr);
  }
  return utf8;
}

// errno for the last Win32 error, so that the callers word one set of
// messages.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_INVALID_NAME:
      return EINVAL;
    default:
      return EIO;
  }
}

int FailWith(DWORD error) {
  errno = ErrnoOf(error);
  return -1;
}

void Fill(const struct _stat64& info, Facts& facts) {
  facts.is_folder = (info.st_mode & _S_IFMT) == _S_IFDIR;
  facts.is_regular = (info.st_mode & _S_IFMT) == _S_IFREG;
  facts.size = static_cast<std::uintmax_t>(info.st_size);
  facts.mode = (info.st_mode & _S_IWRITE) ? 0666 : 0444;
  facts.owner = 0;
  facts.group = 0;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

int Open(const std::string& path, OpenFor how) {
  const std::wstring wide = Wide(path);
  int fd = -1;
  switch (how) {
    case OpenFor::kReading:
      fd = ::_wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
      // The C run-time library refuses a folder as "permission denied".
      if (fd < 0 && errno == EACCES && IsFolder(wide)) errno = EISDIR;
      return fd;
    case OpenFor::kCreateNew:
      return ::_wopen(wide.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                      _S_IREAD | _S_IWRITE);
    case OpenFor::kAppend:
      fd = ::_wopen(wide.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
      if (fd < 0 && errno == EACCES && IsFolder(wide)) errno = EISDIR;
      return fd;
    case OpenFor::kWriteInPlace:
      return ::_wopen(wide.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
  }
  errno = EINVAL;
  return -1;
}

long long Read(int fd, void* buffer, std::size_t size) {
  return ::_read(fd, buffer, static_cast<unsigned>(size > INT_MAX ? INT_MAX : size));
}

long long Write(int fd, const void* data, std::size_t size) {
  return ::_write(fd, data, static_cast<unsigned>(size > INT_MAX ? INT_MAX : size));
}

int Truncate(int fd, std::uintmax_t size) {
  return ::_chsize_s(fd, static_cast<__int64>(size)) == 0 ? 0 : -1;
}
int Sync(int fd) {
  return ::_commit(fd);
}
int Close(int fd) {
  return ::_close(fd);
}

int OpenFacts(int fd, Facts& facts) {
  struct _stat64 info {};
  if (::_fstat64(fd, &info) != 0) return -1;
  Fill(info, facts);
  return 0;
}

int PathFacts(const std::string& path, Facts& facts) {
  struct _stat64 info {};
  if (::_wstat64(Wide(path).c_str(), &info) != 0) return -1;
  Fill(info, facts);
  return 0;
}

int LinkFacts(const std::string& path, Facts& facts) {
  const std::wstring wide = Wide(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return FailWith(::GetLastError());
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    facts = Facts{};
    facts.is_link = true;
    return 0;
  }
  return PathFacts(path, facts);
}

bool MayWrite(const std::string& path) {
  // The read-only attribute keeps everybody out, an administrator too.
  const std::wstring wide = Wide(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    FailWith(::GetLastError());
    return false;
  }
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    errno = EACCES;
    return false;
  }
  // The file's access list: opening it for writing, without changing it,
  // asks it.
  const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    FailWith(::GetLastError());
    return false;
  }
  ::CloseHandle(file);
  return true;
}

bool MayCreateIn(const std::string& folder) {
  // Only trying tells: a folder under Program Files lets an ordinary user
  // in, but not create anything. The probe is removed when it is closed.
  std::wstring probe = Wide(folder);
  if (!probe.empty() && probe.back() != L'\\' && probe.back() != L'/') probe += L'\\';
  probe += L".vardolin-probe-" + std::to_wstring(::GetCurrentProcessId()) + L".tmp";
  const HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    FailWith(::GetLastError());
    return false;
  }
  ::CloseHandle(file);
  return true;
}

std::string RealPath(const std::string& path) {
  const HANDLE file =
      ::CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    FailWith(::GetLastError());
    return {};
  }
  std::wstring full(MAX_PATH, L'\0');
  DWORD size = ::GetFinalPathNameByHandleW(file, full.data(), static_cast<DWORD>(full.size()),
                                           FILE_NAME_NORMALIZED);
  if (size >= full.size() && size < 32768) {
    full.resize(size + 1);
    size = ::GetFinalPathNameByHandleW(file, full.data(), static_cast<DWORD>(full.size()),
                                       FILE_NAME_NORMALIZED);
  }
  const DWORD error = ::GetLastError();
  ::CloseHandle(file);
  if (size == 0 || size >= full.size()) {
    FailWith(error);
    return {};
  }
  full.resize(size);
  // "\\?\C:\..." is the long form of "C:\...".
  if (full.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    full = L"\\\\" + full.substr(8);
  } else if (full.rfind(L"\\\\?\\", 0) == 0) {
    full = full.substr(4);
  }
  return Utf8(full);
}

int Replace(const std::string& from, const std::string& to) {
  if (!::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return FailWith(::GetLastError());
  }
  return 0;
}

int Remove(const std::string& path) {
  return ::_wunlink(Wide(path).c_str());
}

int TakeOwnerAndMode(int, const Facts&) {
  // A new file in the folder takes the folder's access list, as the old one
  // did; a read-only file is never replaced (the callers refuse it first).
  return 0;
}

void GiveNewFileMode(int) {}

void SyncFolder(const std::string&) {}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) {
    // "C:name" lies in the current folder of drive C.
    return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
  }
  // The root of a drive keeps its separator: "C:\".
  if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

unsigned long ProcessId() {
  return ::GetCurrentProcessId();
}

std::string PathText(const std::filesystem::path& path) {
  return Utf8(path.wstring());
}
std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(Wide(utf8));
}

}  // namespace vardolin::files
