#pragma once
// The data file read strictly, for a program that writes units without a
// technician watching the window: only a file that the window itself could
// have saved is taken, and a value that the window's filters would change
// is named before anything is sent.
//
// The window reads any file (a short one, one with lone carriage returns, a
// line of any length) and lets the filters cut what does not fit. A
// production run must not: a truncated or foreign file would wipe a unit's
// phonebook and still end "verified".

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_file.h"
#include "platform/error.h"

namespace vardolin {

// Longest line the strict reader takes: far above any value the filters
// keep (13 or 40 bytes), low enough that a wrong file is named at once.
inline constexpr std::size_t kMaxStrictLineBytes = 256;
// Largest file it reads at all: 29 lines of that length and their line ends.
inline constexpr std::size_t kMaxStrictFileBytes = kValueFieldCount * (kMaxStrictLineBytes + 2);

// A file that is not what the window saves. `line` is the line (from 1) at
// which it went wrong; what() says what is wrong there.
class DataFileFormatError : public Error {
 public:
  DataFileFormatError(int line, const std::string& what) : Error(what), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

// The 29 values of a file's bytes when they are exactly 29 lines, each
// ending in CR LF, or each ending in LF alone (not a mix); without byte 26,
// without a carriage return anywhere else, none longer than
// kMaxStrictLineBytes. Throws DataFileFormatError otherwise.
DataFileValues ParseStrictDataFile(std::string_view bytes);

// The bytes of the file at `path`, read only when it is a regular file of at
// most `max_bytes` (a longer one is refused without being read to its end).
// Throws vardolin::Error with the reason ("File not found: <path>", ...).
std::string ReadDataFileBytes(const std::string& path, std::size_t max_bytes = kMaxStrictFileBytes);

// A value of the file that the window's filter would change.
struct CleanedValue {
  std::size_t line = 0;    // from 1
  std::string_view field;  // the edit's name: "MASTER1", "SMSText2"
  std::string given;       // as the file holds it
  std::string cleaned;     // as the window would write it
};

// Every value that its field's filter (CleanPhoneNumber, CleanSmsText)
// would not leave as it is, in line order.
std::vector<CleanedValue> ValuesTheFiltersChange(const DataFileValues& values);

// A value as a message quotes it: in double quotes, printable ASCII and
// UTF-8 as they are, every other byte (and the quote and backslash) escaped
// as \xHH, cut after `max_bytes` of the value with "...".
std::string QuotedValue(std::string_view value, std::size_t max_bytes = 60);

}  // namespace vardolin
