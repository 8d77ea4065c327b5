#pragma once
// The answer handlers cut the received line in place as they parse it, each
// cut at the first occurrence of its separator. A separator that is not found
// counts as position 0: a cut up to it removes nothing and a copy up to it is
// empty. These helpers keep that rule in one place.

#include <string>
#include <string_view>

namespace vardolin {

// Removes everything up to and including the first `separator`.
inline void CutThrough(std::string& line, char separator) {
  const auto pos = line.find(separator);
  if (pos != std::string::npos) line.erase(0, pos + 1);
}

// The characters before the first `separator`; empty when there is none.
inline std::string CopyBefore(std::string_view line, char separator) {
  const auto pos = line.find(separator);
  return pos == std::string_view::npos ? std::string() : std::string(line.substr(0, pos));
}

// Drops characters of code 32 or less (blanks and control bytes) at both ends.
inline std::string Trim(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return std::string(text.substr(begin, end - begin));
}

}  // namespace vardolin
