// libFuzzer target for the data file reader and the two input filters.
//
// Built and run by scripts/fuzz (seed corpus in fuzz/corpus/data_fuzz).
//
// Any byte string is a possible data file and a possible edit text; the
// checks below abort on a value that could break an AT command or the file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "data/data_file.h"
#include "data/input_filters.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool InSet(char c, std::string_view set) {
  return set.find(c) != std::string_view::npos;
}

void CheckPhone(std::string_view input) {
  const std::string result = vardolin::CleanPhoneNumber(input);
  std::string_view trimmed = input;
  while (!trimmed.empty() && static_cast<unsigned char>(trimmed.front()) <= 32) {
    trimmed.remove_prefix(1);
  }
  while (!trimmed.empty() && static_cast<unsigned char>(trimmed.back()) <= 32) {
    trimmed.remove_suffix(1);
  }
  Check(result.size() <= vardolin::kMaxPhoneLength);
  Check(trimmed.substr(0, result.size()) == result);
  for (char c : result) Check(static_cast<unsigned char>(c) > 32);
  if (trimmed.size() < 2) {
    Check(result == trimmed);
  } else {
    for (char c : result) Check(InSet(c, vardolin::kPhoneSet));
    Check(result.size() == vardolin::kMaxPhoneLength || result.size() == trimmed.size() ||
          !InSet(trimmed[result.size()], vardolin::kPhoneSet));
  }
  Check(vardolin::CleanPhoneNumber(result) == result);
}

void CheckText(std::string_view input) {
  const std::string result = vardolin::CleanSmsText(input);
  Check(result.empty() == input.empty());
  if (input.empty()) return;
  Check(result[0] == ' ');
  Check(result.size() <= vardolin::kMaxSmsTextLength);
  for (char c : result) Check(InSet(c, vardolin::kTextSet) && c != '"');
  const std::string blanked = input[0] == ' ' ? std::string(input) : " " + std::string(input);
  Check(blanked.compare(0, result.size(), result) == 0);
  Check(vardolin::CleanSmsText(result) == result);
}

void CheckDataFile(std::string_view bytes) {
  const auto values = vardolin::ParseDataFile(bytes);
  const bool empty = bytes.empty() || bytes.front() == vardolin::kEndOfFileMark;
  Check(values.has_value() == !empty);
  if (!values) return;
  for (const std::string& value : *values) {
    for (char c : value) Check(c != '\r' && c != '\n' && c != vardolin::kEndOfFileMark);
  }
  // Values as read hold no line end and no byte 26, so they are written and
  // read back unchanged ...
  Check(vardolin::ParseDataFile(vardolin::FormatDataFile(*values)) == values);
  // ... and so can the values the window holds after filtering them.
  vardolin::DataFileValues cleaned;
  for (std::size_t i = 0; i < cleaned.size(); ++i) {
    cleaned[i] = vardolin::CleanFor(vardolin::kValueFields[i].filter, (*values)[i]);
  }
  Check(vardolin::ParseDataFile(vardolin::FormatDataFile(cleaned)) == cleaned);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckPhone(bytes);
  CheckText(bytes);
  CheckDataFile(bytes);
  return 0;
}
