#pragma once
// The data file: the 29 values of the window (kValueFields order) as a text
// file of 29 lines, each ending in carriage return and line feed. There is no
// header, no key and no checksum; a value's meaning is the number of its line.
//
// Saving never leaves the technician's previous file half-written: the lines
// go to a temporary file beside the target, which replaces the target only
// once every byte is on disk. Failures throw vardolin::Error with a message
// for the standard error box ("File not found: <path>", "Access denied:
// <path>", "Disk full: <path>", ...).

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "data/input_filters.h"

namespace vardolin {

// The 29 values, line 1 first.
using DataFileValues = std::array<std::string, kValueFieldCount>;

// Byte that ends the value of its line; as the first byte of the file it
// marks the file as empty.
inline constexpr char kEndOfFileMark = 26;

// The file's bytes for the 29 values: each value followed by CR LF.
std::string FormatDataFile(const DataFileValues& values);

// The 29 values read from a file's bytes, unfiltered. nullopt when the file
// is empty or starts with byte 26 (no edit changes). A line ends at LF, with
// or without CR before it; any other CR is dropped; byte 26 ends its line's
// value and the rest of that line is skipped. Lines missing at the end give
// empty values; lines after the 29th are ignored.
std::optional<DataFileValues> ParseDataFile(std::string_view bytes);

// The calls with which SaveDataFile puts the bytes on disk. Tests replace
// them to make the disk fill up part-way or the flush fail.
struct DataFileWriter {
  // Like ::write: bytes written (possibly fewer than asked), or -1 with errno.
  std::function<ssize_t(int fd, const char* data, std::size_t size)> write;
  // Like ::fsync: 0, or -1 with errno.
  std::function<int(int fd)> sync;
};

// The writer that uses the operating system's calls.
DataFileWriter SystemDataFileWriter();

// The words of a failed file operation on `path`, for the error box:
// "Access denied: <path>", "Disk full: <path>", "File not found: <path>",
// ... (`err` an errno value; `verb` "open", "read", "write" or "save" names
// the step where no text of its own fits). Every save of the window (data
// file, log) reports its failures in these words.
std::string FileFailure(int err, const std::string& path, const char* verb, bool saving);

// A file written anew, as every save of the window writes its files: the
// bytes go to a temporary file beside the target, which replaces it by a
// rename once every byte is on disk, so that a failure leaves the old file
// as it was. Behind a symbolic link the file it points to is replaced. A
// replaced file keeps its permissions, owner and group.
//
// Two cases cannot be saved that way, and the file is then written over in
// place (emptied to its new length at the end): the folder takes no new file
// (a writable file in a folder the user may not write), or the new file
// cannot be given the old one's owner and group (a colleague's
// group-writable file). A failure part-way then says that the file may be
// incomplete.
//
// Refused, with vardolin::Error in FileFailure's words, before anything is
// written: a folder, a device or a pipe in the file's place, a file that
// this user may not write, and a file without any write permission (also
// for root, who could write it). A new file in a folder that takes none is
// refused naming the folder.
class FileReplacement {
 public:
  FileReplacement(std::string path, DataFileWriter writer = SystemDataFileWriter());
  ~FileReplacement();  // removes the temporary file unless committed
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  void Write(std::string_view bytes);
  // Puts the file in place: flushed, and renamed over the target (or cut to
  // its length when written in place).
  void Commit();
  // Written over in place rather than replaced.
  bool InPlace() const { return in_place_; }

 private:
  void OpenInPlace();
  void DropTemporary();
  [[noreturn]] void FailWriting(int err);

  std::string path_;    // as the technician named it
  std::string target_;  // the file itself, behind any link
  std::string folder_;
  std::string temp_;
  DataFileWriter writer_;
  int fd_ = -1;
  std::size_t written_ = 0;
  bool in_place_ = false;
  bool committed_ = false;
};

// Writes the 29 values to `path`, replacing the file there (see
// FileReplacement); failures throw vardolin::Error.
void SaveDataFile(const std::string& path, const DataFileValues& values);
void SaveDataFileWith(const std::string& path, const DataFileValues& values,
                      const DataFileWriter& writer);

// Reads the 29 values from `path` (see ParseDataFile). Throws vardolin::Error
// when the file cannot be opened or read, and for anything but a regular
// file ("Not a regular file: <path>"), which is never waited on. At most
// 1 MiB of each line is kept.
std::optional<DataFileValues> LoadDataFile(const std::string& path);

}  // namespace vardolin
