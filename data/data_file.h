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

// Writes the 29 values to `path`, replacing the file there. Writes a
// temporary file in the same folder, flushes it and renames it over the
// target; on any failure the temporary file is removed, the target stays as
// it was and vardolin::Error is thrown. A replaced file keeps its
// permissions. An existing target that is not a regular file (a device, a
// named pipe) is refused: "Not a regular file: <path>".
void SaveDataFile(const std::string& path, const DataFileValues& values);
void SaveDataFileWith(const std::string& path, const DataFileValues& values,
                      const DataFileWriter& writer);

// Reads the 29 values from `path` (see ParseDataFile). Throws vardolin::Error
// when the file cannot be opened or read, and for anything but a regular
// file ("Not a regular file: <path>"), which is never waited on. At most
// 1 MiB of each line is kept.
std::optional<DataFileValues> LoadDataFile(const std::string& path);

}  // namespace vardolin
