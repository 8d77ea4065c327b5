/*
 * Turns the bytes of a saved data file into its 29 values and reports the values that the input
 * filters would alter. The reader opens and checks the file and returns raw bytes; the parser
 * splits them into lines and throws at the first departure from the format; the comparison then
 * runs each parsed value through its field's filter. The steps share no state, so a caller passes
 * each result on. A value can pass the parser and still be listed by the comparison.
 */
#include "data/strict_data_file.h"

#include <cerrno>
#include <cstring>

#include "platform/file_calls.h"

namespace vardolin {

namespace {

std::string LineName(int line) {
  return "line " + std::to_string(line);
}

// Takes the error number as an argument, so a caller can also name a condition that no system call
// reported, as the folder check does with EISDIR. The number is read before unwinding closes the
// descriptor, which could overwrite errno.
[[noreturn]] void FailOpen(int err, const std::string& path) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      throw Error("File not found: " + path);
    case EACCES:
    case EPERM:
      throw Error("Access denied: " + path);
    case EISDIR:
      throw Error("Is a folder: " + path);
    default:
      throw Error("Cannot read " + path + ": " + std::strerror(err));
  }
}

// Closes the descriptor whatever happens.
class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  // Two copies would close the same descriptor twice, the second time perhaps one that has since
  // been reused.
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (fd_ >= 0) files::Close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

bool IsContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// The length of a well-formed UTF-8 sequence of two to four bytes at `i`,
// or 0.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t length = 0;
  // Lead bytes C0 and C1 could only begin overlong forms, and those above F4 would lie beyond
  // U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if (!IsContinuation(static_cast<unsigned char>(text[i + k]))) return 0;
  }
  return length;
}

}  // namespace

DataFileValues ParseStrictDataFile(std::string_view bytes) {
  if (bytes.empty()) throw DataFileFormatError(1, "the file is empty: it must hold 29 lines");
  DataFileValues values;
  std::size_t at = 0;
  // Whether the lines end in CR LF; set by the first line.
  int crlf = -1;
  for (int line = 1; line <= static_cast<int>(kValueFieldCount); ++line) {
    if (at >= bytes.size()) {
      throw DataFileFormatError(
          line, "the file ends after line " + std::to_string(line - 1) + ": it must hold 29 lines");
    }
    const std::size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) {
      if (bytes.find('\r', at) != std::string_view::npos) {
        throw DataFileFormatError(line, LineName(line) +
                                            " ends in a carriage return alone; the window ends "
                                            "each line in CR LF");
      }
      throw DataFileFormatError(line, LineName(line) + " has no line end" +
                                          (line < 29 ? ": the file must hold 29 lines" : ""));
    }
    std::string_view value = bytes.substr(at, end - at);
    // The emptiness test must come first, because back() on an empty view is undefined; a bare LF
    // is a valid empty value.
    const bool this_crlf = !value.empty() && value.back() == '\r';
    if (this_crlf) value.remove_suffix(1);
    if (crlf < 0) {
      crlf = this_crlf ? 1 : 0;
    } else if (crlf != (this_crlf ? 1 : 0)) {
      throw DataFileFormatError(
          line, LineName(line) + (this_crlf ? " ends in CR LF, the lines before it in LF alone"
                                            : " ends in LF alone, the lines before it in CR LF"));
    }
    // Only one carriage return was removed above, so a line ending in CR CR LF still holds one and
    // is refused here.
    if (value.find('\r') != std::string_view::npos) {
      throw DataFileFormatError(line,
                                LineName(line) + " holds a carriage return that ends no line");
    }
    if (value.find(kEndOfFileMark) != std::string_view::npos) {
      throw DataFileFormatError(line, LineName(line) + " holds byte 26 (an end-of-file mark)");
    }
    // The limit is 256 bytes although the message names 40: a line of 41 to 256 bytes passes here
    // and is left for ValuesTheFiltersChange to list.
    if (value.size() > kMaxStrictLineBytes) {
      throw DataFileFormatError(line, LineName(line) + " is " + std::to_string(value.size()) +
                                          " bytes long; a value of the window is at most " +
                                          std::to_string(kMaxSmsTextLength) + " bytes");
    }
    values[static_cast<std::size_t>(line - 1)] = std::string(value);
    at = end + 1;
  }
  if (at < bytes.size()) {
    throw DataFileFormatError(30, "the file goes on after line 29: it must hold 29 lines");
  }
  return values;
}

std::string ReadDataFileBytes(const std::string& path, std::size_t max_bytes) {
  const OpenFile fd(files::Open(path, files::OpenFor::kReading));
  if (fd.get() < 0) FailOpen(errno, path);
  // The facts come from the open descriptor, not the path, so they describe the same file that is
  // read below even if the path is replaced meanwhile.
  files::Facts facts;
  if (files::OpenFacts(fd.get(), facts) != 0) FailOpen(errno, path);
  if (facts.is_folder) FailOpen(EISDIR, path);
  if (!facts.is_regular) throw Error("Not a regular file: " + path);
  const auto too_long = [&] {
    return Error(path + " is longer than " + std::to_string(max_bytes) +
                 " bytes: it is no data file of the window");
  };
  if (facts.size > max_bytes) throw too_long();
  std::string bytes;
  // The length is tested after each append, so at most one buffer beyond the limit is held before
  // the file is refused.
  char buffer[4096];
  for (;;) {
    const long long got = files::Read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      FailOpen(errno, path);
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
    // The file may have grown since it was looked at.
    if (bytes.size() > max_bytes) throw too_long();
  }
  return bytes;
}

std::vector<CleanedValue> ValuesTheFiltersChange(const DataFileValues& values) {
  std::vector<CleanedValue> changed;
  for (std::size_t i = 0; i < kValueFieldCount; ++i) {
    std::string cleaned = CleanFor(kValueFields[i].filter, values[i]);
    // An SMS text "Hi" is listed, because its filter puts a blank in front; an empty value is not.
    if (cleaned == values[i]) continue;
    changed.push_back({i + 1, kValueFields[i].name, values[i], std::move(cleaned)});
  }
  return changed;
}

std::string QuotedValue(std::string_view value, std::size_t max_bytes) {
  std::string out = "\"";
  // The limit counts bytes of the value, not of the output, where one escaped byte takes four
  // characters.
  const std::size_t shown = value.size() > max_bytes ? max_bytes : value.size();
  for (std::size_t i = 0; i < shown; ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
      continue;
    }
    if (c >= 0x80) {
      // A sequence that would cross the cut is not copied in part: with a limit of 60, a two-byte
      // character at index 59 has its lead byte escaped and its second byte left out.
      if (const std::size_t length = Utf8Length(value, i); length > 0 && i + length <= shown) {
        out.append(value.substr(i, length));
        // The loop's own increment steps over the last byte of the sequence.
        i += length - 1;
        continue;
      }
    }
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  out += "\"";
  if (shown < value.size()) out += "...";
  return out;
}

}  // namespace vardolin
