#include "data/input_filters.h"

namespace vardolin {

namespace {

// Length of the longest beginning of `text` made only of bytes from `set`:
// everything from the first byte outside the set onward is cut off.
std::size_t KeptLength(std::string_view text, std::string_view set) {
  std::size_t kept = 0;
  while (kept < text.size() && set.find(text[kept]) != std::string_view::npos) ++kept;
  return kept;
}

// The blank and every control character. Compared as unsigned bytes, so the
// bytes above 127 (accented letters of the code page) are not trimmed.
bool IsBlankOrControl(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

}  // namespace

std::string CleanPhoneNumber(std::string_view text) {
  while (!text.empty() && IsBlankOrControl(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankOrControl(text.back())) text.remove_suffix(1);
  // A single character stays whatever it is: the technician may be typing
  // the first character of a number.
  if (text.size() < kMinFilteredPhoneLength) return std::string(text);
  std::size_t kept = KeptLength(text, kPhoneSet);
  if (kept > kMaxPhoneLength) kept = kMaxPhoneLength;
  return std::string(text.substr(0, kept));
}

std::string CleanSmsText(std::string_view text) {
  if (text.empty()) return std::string();
  std::string result;
  // Every stored text starts with a blank; one the technician already
  // typed (or several) is kept as it is.
  if (text.front() != ' ') result.push_back(' ');
  // Only the first 40 bytes can stay; a long pasted text is not copied whole.
  result.append(text.substr(0, kMaxSmsTextLength));
  std::size_t kept = KeptLength(result, kTextSet);
  if (kept > kMaxSmsTextLength) kept = kMaxSmsTextLength;
  result.resize(kept);
  return result;
}

std::string CleanFor(FilterKind kind, std::string_view text) {
  switch (kind) {
    case FilterKind::kPhoneNumber:
      return CleanPhoneNumber(text);
    case FilterKind::kSmsText:
      return CleanSmsText(text);
  }
  return std::string();  // Not a filter kind: let nothing unchecked through.
}

}  // namespace vardolin
