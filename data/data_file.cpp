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
#include "platform/translate.h"

namespace vardolin {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Throws the error for a failed file operation, worded like the run-time
// library's texts so the technician sees what went wrong with which file.
// `verb` names the step for failures without a text of their own.
// Stands for "not a regular file" among the errno values Fail() knows.
constexpr int kNotRegularFile = -1;

[[noreturn]] void Fail(int err, const std::string& path, const char* verb, bool saving) {
  throw Error(FileFailure(err, path, verb, saving));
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

bool IsDenied(int err) {
  return err == EACCES || err == EPERM;
}

}  // namespace

std::string FileFailure(int err, const std::string& path, const char* verb, bool saving) {
  switch (err) {
    case kNotRegularFile:
      return Fill(Translate("DataFile", "Not a regular file: %1"), {path});
    case ENOENT:
      // When saving, only the folder can be missing.
      return Fill(saving ? Translate("DataFile", "Path not found: %1")
                         : Translate("DataFile", "File not found: %1"),
                  {path});
    case ENOTDIR:
      return Fill(Translate("DataFile", "Path not found: %1"), {path});
    case EACCES:
    case EPERM:
    case EROFS:
      return Fill(Translate("DataFile", "Access denied: %1"), {path});
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return Fill(Translate("DataFile", "Disk full: %1"), {path});
    case EISDIR:
      return Fill(Translate("DataFile", "Is a folder: %1"), {path});
    default: {
      const std::string why = std::strerror(err);
      if (std::string_view(verb) == "write") {
        return Fill(Translate("DataFile", "Cannot write %1: %2"), {path, why});
      }
      if (std::string_view(verb) == "read") {
        return Fill(Translate("DataFile", "Cannot read %1: %2"), {path, why});
      }
      if (std::string_view(verb) == "open") {
        return Fill(Translate("DataFile", "Cannot open %1: %2"), {path, why});
      }
      return Fill(Translate("DataFile", "Cannot save %1: %2"), {path, why});
    }
  }
}

FileReplacement::FileReplacement(std::string path, DataFileWriter writer)
    : path_(std::move(path)), writer_(std::move(writer)) {
  // The file to replace: behind a symbolic link, the file it points to.
  target_ = path_;
  files::Facts old_file;
  bool exists = false;
  if (files::LinkFacts(path_, old_file) == 0) {
    if (old_file.is_link) {
      target_ = files::RealPath(path_);
      if (target_.empty()) Fail(errno, path_, "save", true);
      if (files::PathFacts(target_, old_file) != 0) Fail(errno, path_, "save", true);
    }
    exists = true;
  } else if (errno != ENOENT) {
    Fail(errno, path_, "save", true);
  }

  if (exists) {
    if (old_file.is_folder) Fail(EISDIR, path_, "save", true);
    // A device or a named pipe is no data file: writing into one could block
    // the window for good, or send the values where they do not belong.
    if (!old_file.is_regular) Fail(kNotRegularFile, path_, "save", true);
    // A file without any write permission was protected by someone: it is
    // not replaced, by a rename in a writable folder nor by root, who may
    // write anything.
    if ((old_file.mode & 0222) == 0) Fail(EACCES, path_, "save", true);
    if (!files::MayWrite(target_)) Fail(errno, path_, "save", true);
  }

  folder_ = files::FolderOf(target_);
  const char last = folder_.empty() ? '/' : folder_.back();
  const std::string prefix = last == '/' || last == '\\' ? folder_ : folder_ + "/";
  int create_error = EEXIST;
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    std::string temp_path = prefix + UniqueName();
    fd_ = files::Open(temp_path, files::OpenFor::kCreateNew);
    if (fd_ >= 0) {
      temp_ = std::move(temp_path);
    } else if (errno != EEXIST) {
      create_error = errno;
      break;
    }
  }
  if (fd_ < 0) {
    // A folder that takes no new file: a file that may be written is
    // written over where it stands; a new file cannot be made at all.
    if (exists && IsDenied(create_error)) {
      OpenInPlace();
      return;
    }
    if (IsDenied(create_error)) {
      throw Error(Fill(Translate("DataFile", "Access denied: %1 (the folder %2 takes no new file)"),
                       {path_, folder_}));
    }
    Fail(create_error, path_, "save", true);
  }
  if (!exists) return;
  // The new file takes the old one's owner, group and permissions. Where
  // this user cannot give them (a colleague's file in a shared folder), the
  // file is written over in place instead, which keeps them all.
  files::Facts made;
  const bool kept = files::TakeOwnerAndMode(fd_, old_file) == 0 &&
                    files::OpenFacts(fd_, made) == 0 && made.owner == old_file.owner &&
                    made.group == old_file.group;
  if (!kept) {
    DropTemporary();
    OpenInPlace();
  }
}

FileReplacement::~FileReplacement() {
  if (committed_) return;
  if (in_place_) {
    if (fd_ >= 0) files::Close(fd_);
    return;
  }
  DropTemporary();
}

void FileReplacement::DropTemporary() {
  // Closed first: Windows removes no file that is still open.
  if (fd_ >= 0) files::Close(fd_);
  fd_ = -1;
  if (!temp_.empty()) files::Remove(temp_);
  temp_.clear();
}

void FileReplacement::OpenInPlace() {
  in_place_ = true;
  fd_ = files::Open(target_, files::OpenFor::kWriteInPlace);
  if (fd_ < 0) Fail(errno, path_, "save", true);
}

[[noreturn]] void FileReplacement::FailWriting(int err) {
  std::string message = FileFailure(err, path_, "write", true);
  if (in_place_ && written_ > 0) {
    message +=
        " " + Translate("DataFile",
                        "The file was being written over in place and may now be incomplete: "
                        "save it again.");
  }
  throw Error(message);
}

void FileReplacement::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = writer_.write
                          ? writer_.write(fd_, bytes.data(), bytes.size())
                          : static_cast<ssize_t>(files::Write(fd_, bytes.data(), bytes.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      FailWriting(errno);
    }
    // Nothing written although bytes remain: the disk takes no more.
    if (n == 0) FailWriting(ENOSPC);
    const std::size_t done = std::min(static_cast<std::size_t>(n), bytes.size());
    written_ += done;
    bytes.remove_prefix(done);
  }
}

void FileReplacement::Commit() {
  if (in_place_ && files::Truncate(fd_, written_) != 0) FailWriting(errno);
  const int synced = writer_.sync ? writer_.sync(fd_) : files::Sync(fd_);
  if (synced != 0) FailWriting(errno);
  const int fd = std::exchange(fd_, -1);
  if (files::Close(fd) != 0) FailWriting(errno);
  if (in_place_) {
    committed_ = true;
    return;
  }
  if (files::Replace(temp_, target_) != 0) Fail(errno, path_, "save", true);
  committed_ = true;
  // Makes the rename durable. The new file is complete either way, so a
  // failure here is not reported.
  files::SyncFolder(folder_);
}

namespace {}  // namespace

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
  FileReplacement file(path, writer);
  file.Write(FormatDataFile(values));
  file.Commit();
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
