#include "data/data_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/error.h"
#include "platform/file_calls.h"

namespace vardolin {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Throws the error for a failed file operation, worded like the run-time
// library's texts so the technician sees what went wrong with which file.
// `verb` names the step for failures without a text of their own.
// Stands for "not a regular file" among the errno values Fail() knows.
constexpr int kNotRegularFile = -1;

[[noreturn]] void Fail(int err, const std::string& path, const char* verb, bool saving) {
  switch (err) {
    case kNotRegularFile:
      throw Error("Not a regular file: " + path);
    case ENOENT:
      // When saving, only the folder can be missing.
      throw Error((saving ? "Path not found: " : "File not found: ") + path);
    case ENOTDIR:
      throw Error("Path not found: " + path);
    case EACCES:
    case EPERM:
    case EROFS:
      throw Error("Access denied: " + path);
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      throw Error("Disk full: " + path);
    case EISDIR:
      throw Error("Is a folder: " + path);
    default:
      throw Error(std::string("Cannot ") + verb + " " + path + ": " + std::strerror(err));
  }
}

// Reads the lines of a data file from its bytes, given in one piece or in
// chunks as they come from the disk.
class LineReader {
 public:
  static constexpr std::size_t kMaxValueBytes = 1 << 20;

  // Takes the next bytes of the file. Returns false once nothing more is
  // needed: the 29 lines are read, or the file counts as empty.
  bool Feed(std::string_view bytes) {
    if (Done()) return false;
    if (bytes.empty()) return true;
    if (!started_) {
      started_ = true;
      if (bytes.front() == kEndOfFileMark) {
        marked_empty_ = true;
        return false;
      }
    }
    for (char c : bytes) {
      if (c == '\n') {
        skipping_ = false;
        if (++line_ == kValueFieldCount) return false;
        continue;
      }
      // A carriage return never ends a line: before a line feed it belongs to
      // the line end, anywhere else it is dropped.
      if (skipping_ || c == '\r') continue;
      if (c == kEndOfFileMark) {
        skipping_ = true;  // The rest of this line is not part of the value.
        continue;
      }
      // A value is cut by its filter anyway; a line of any length must not
      // take the memory with it.
      if (values_[line_].size() < kMaxValueBytes) values_[line_].push_back(c);
    }
    return true;
  }

  // The values read; nullopt for an empty file. Lines that the file did not
  // hold stay empty.
  std::optional<DataFileValues> Finish() {
    if (!started_ || marked_empty_) return std::nullopt;
    return std::move(values_);
  }

 private:
  bool Done() const { return marked_empty_ || line_ == kValueFieldCount; }

  DataFileValues values_;
  std::size_t line_ = 0;
  bool started_ = false;
  bool marked_empty_ = false;
  bool skipping_ = false;
};

// A file descriptor that is closed when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) files::Close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports the result: a write error may show only here.
  int Close() {
    int fd = std::exchange(fd_, -1);
    return files::Close(fd);
  }

 private:
  int fd_;
};

// The temporary file that a save writes. Unless the save commits it (after
// renaming it over the target), it is closed and removed when it goes out of
// scope, whatever failed.
class TempFile {
 public:
  TempFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (committed_) return;
    // Closed first: Windows removes no file that is still open.
    fd_.Close();
    files::Remove(path_);
  }
  const std::string& path() const { return path_; }
  Fd& fd() { return fd_; }
  void Commit() { committed_ = true; }

 private:
  std::string path_;
  Fd fd_;
  bool committed_ = false;
};

// A name for the temporary file that no other save uses at the same time.
std::string UniqueName() {
  static std::uint64_t counter = 0;
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  std::uint64_t x = static_cast<std::uint64_t>(now) ^
                    (static_cast<std::uint64_t>(files::ProcessId()) << 40) ^
                    (++counter * 0x9E3779B97F4A7C15u);
  // splitmix64 finaliser: spreads the bits over the whole name.
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  x ^= x >> 31;
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = ".vardolin-";
  for (int i = 0; i < 10; ++i) {
    name.push_back(kChars[x % 36]);
    x /= 36;
  }
  return name + ".tmp";
}

// Creates a new, empty temporary file in `folder`, with the permissions a new
// file gets there (0666 less the umask).
std::unique_ptr<TempFile> CreateTempFile(const std::string& folder, const std::string& path) {
  const char last = folder.empty() ? '/' : folder.back();
  const std::string prefix = last == '/' || last == '\\' ? folder : folder + "/";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp_path = prefix + UniqueName();
    int fd = files::Open(temp_path, files::OpenFor::kCreateNew);
    if (fd >= 0) return std::make_unique<TempFile>(std::move(temp_path), fd);
    if (errno != EEXIST) Fail(errno, path, "save", true);
  }
  Fail(EEXIST, path, "save", true);
}

// Writes all of `bytes`, going on after the writer took only part of them.
void WriteAll(int fd, std::string_view bytes, const DataFileWriter& writer,
              const std::string& path) {
  while (!bytes.empty()) {
    ssize_t written = writer.write ? writer.write(fd, bytes.data(), bytes.size())
                                   : files::Write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      Fail(errno, path, "write", true);
    }
    // Nothing written although bytes remain: the disk takes no more.
    if (written == 0) Fail(ENOSPC, path, "write", true);
    bytes.remove_prefix(std::min(static_cast<std::size_t>(written), bytes.size()));
  }
}

}  // namespace

std::string FormatDataFile(const DataFileValues& values) {
  std::size_t size = 0;
  for (const std::string& value : values) size += value.size() + kLineEnd.size();
  std::string bytes;
  bytes.reserve(size);
  for (const std::string& value : values) {
    bytes += value;
    bytes += kLineEnd;
  }
  return bytes;
}

std::optional<DataFileValues> ParseDataFile(std::string_view bytes) {
  LineReader reader;
  reader.Feed(bytes);
  return reader.Finish();
}

DataFileWriter SystemDataFileWriter() {
  return DataFileWriter{
      [](int fd, const char* data, std::size_t size) {
        return static_cast<ssize_t>(files::Write(fd, data, size));
      },
      [](int fd) { return files::Sync(fd); },
  };
}

void SaveDataFile(const std::string& path, const DataFileValues& values) {
  SaveDataFileWith(path, values, SystemDataFileWriter());
}

void SaveDataFileWith(const std::string& path, const DataFileValues& values,
                      const DataFileWriter& writer) {
  const std::string bytes = FormatDataFile(values);

  // The file to replace: behind a symbolic link, the file it points to.
  std::string target = path;
  files::Facts old_file;
  bool exists = false;
  if (files::LinkFacts(path, old_file) == 0) {
    if (old_file.is_link) {
      target = files::RealPath(path);
      if (target.empty()) Fail(errno, path, "save", true);
      if (files::PathFacts(target, old_file) != 0) Fail(errno, path, "save", true);
    }
    exists = true;
  } else if (errno != ENOENT) {
    Fail(errno, path, "save", true);
  }

  if (exists) {
    if (old_file.is_folder) Fail(EISDIR, path, "save", true);
    // A device or a named pipe is no data file: writing into one could block
    // the window for good, or send the values where they do not belong.
    if (!old_file.is_regular) Fail(kNotRegularFile, path, "save", true);
    // A read-only file in a writable folder could still be replaced by a
    // rename: the technician's protection is respected before anything is
    // written.
    if (!files::MayWrite(target)) Fail(errno, path, "save", true);
  }

  const std::string folder = files::FolderOf(target);
  std::unique_ptr<TempFile> temp = CreateTempFile(folder, path);
  const int fd = temp->fd().get();
  // The new file takes the old one's owner where allowed, and its
  // permissions.
  if (exists && files::TakeOwnerAndMode(fd, old_file) != 0) Fail(errno, path, "save", true);

  WriteAll(fd, bytes, writer, path);
  const int synced = writer.sync ? writer.sync(fd) : files::Sync(fd);
  if (synced != 0) Fail(errno, path, "write", true);
  if (temp->fd().Close() != 0) Fail(errno, path, "write", true);

  if (files::Replace(temp->path(), target) != 0) Fail(errno, path, "save", true);
  temp->Commit();
  // Makes the rename durable. The new file is complete either way, so a
  // failure here is not reported.
  files::SyncFolder(folder);
}

std::optional<DataFileValues> LoadDataFile(const std::string& path) {
  // Opened without waiting, so that a named pipe cannot block the window
  // before it is known not to be a file.
  Fd fd(files::Open(path, files::OpenFor::kReading));
  if (fd.get() < 0) Fail(errno, path, "open", false);
  files::Facts info;
  if (files::OpenFacts(fd.get(), info) != 0) Fail(errno, path, "open", false);
  if (info.is_folder) Fail(EISDIR, path, "open", false);
  if (!info.is_regular) Fail(kNotRegularFile, path, "open", false);

  LineReader reader;
  char buffer[64 * 1024];
  for (;;) {
    const long long got = files::Read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail(errno, path, "read", false);
    }
    if (got == 0) break;
    if (!reader.Feed(std::string_view(buffer, static_cast<std::size_t>(got)))) break;
  }
  return reader.Finish();
}

}  // namespace vardolin
