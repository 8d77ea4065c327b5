#include "data/input_filters.h"

#include <cstdint>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace vardolin {
namespace {

using namespace std::string_literals;

// The character sets written out independently of the filter's constants,
// so that a wrong constant shows up as a failure.
bool IsPhoneChar(unsigned char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '*' || c == '#';
}

bool IsTextChar(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view(" ./-+,[]()!?><%").find(static_cast<char>(c)) != std::string_view::npos;
}

struct FilterCase {
  const char* what;
  std::string input;
  std::string expected;
};

// Names the case in the test's name.
void PrintTo(const FilterCase& c, std::ostream* out) {
  for (const char* p = c.what; *p != '\0'; ++p) *out << (*p == ' ' ? '_' : *p);
}

class data_PhoneFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(data_PhoneFilter, CleansAsExpected) {
  EXPECT_EQ(CleanPhoneNumber(GetParam().input), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, data_PhoneFilter,
    ::testing::Values(
        FilterCase{"empty", "", ""}, FilterCase{"blanks only", "    ", ""},
        FilterCase{"control characters only", "\t\r\n\x1a \x01", ""},
        FilterCase{"NUL bytes only", "\0\0\0"s, ""}, FilterCase{"single letter stays", "a", "a"},
        FilterCase{"single letter with blanks around stays", " \tx\r\n", "x"},
        FilterCase{"single double quote stays", "\"", "\""},
        FilterCase{"single accented byte stays", "\xE9", "\xE9"},
        FilterCase{"single DEL byte stays", "\x7F", "\x7F"},
        FilterCase{"letter then digit empties", "a1", ""},
        FilterCase{"seven with blanks around", " 7 ", "7"},
        FilterCase{"trailing blanks vanish", "+4917012 \t ", "+4917012"},
        FilterCase{"inner blank cuts", "+49 170", "+49"},
        FilterCase{"inner tab cuts", "12\t34", "12"},
        FilterCase{"inner NUL cuts",
                   "12\0"
                   "34"s,
                   "12"},
        FilterCase{"digit letter digits", "1a23", "1"}, FilterCase{"comma cuts", "12,34", "12"},
        FilterCase{"double quote cuts", "12\"34", "12"},
        FilterCase{"accented byte is not trimmed as a blank",
                   "\xE9"
                   "1",
                   ""},
        FilterCase{"accented byte at the end is not trimmed", "12\xE9", "12"},
        FilterCase{"fifteen digits give thirteen", "123456789012345", "1234567890123"},
        FilterCase{"thirteen with plus star hash stay", "+49*17012345#", "+49*17012345#"},
        FilterCase{"fourteen with signs give thirteen", "#*+49170123456", "#*+4917012345"},
        FilterCase{"cut before the limit", "12345678901x345", "12345678901"},
        FilterCase{"two letters empty", "ab", ""}, FilterCase{"letters only empty", "Unknown", ""},
        FilterCase{"two signs stay", "*#", "*#"}));

class data_TextFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(data_TextFilter, CleansAsExpected) {
  EXPECT_EQ(CleanSmsText(GetParam().input), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, data_TextFilter,
    ::testing::Values(
        FilterCase{"empty also the leading blank deleted when alone", "", ""},
        FilterCase{"leading blank deleted with text after comes back", "Lift", " Lift"},
        FilterCase{"only the blank stays", " ", " "},
        FilterCase{"one letter gets the blank", "a", " a"},
        FilterCase{"leading blank kept and not doubled", " Alarm", " Alarm"},
        FilterCase{"two leading blanks stay", "  Alarm", "  Alarm"},
        FilterCase{"trailing blanks stay", "Alarm  ", " Alarm  "},
        FilterCase{"accented letter cuts", "Caf\xE9 ouvert", " Caf"},
        FilterCase{"double quote cuts", "say \"hi\"", " say "},
        FilterCase{"semicolon cuts", "a;b", " a"}, FilterCase{"colon cuts", "Lift:1", " Lift"},
        FilterCase{"apostrophe cuts", "it's", " it"}, FilterCase{"tab cuts", "Lift\t1", " Lift"},
        FilterCase{"leading tab leaves the blank", "\tLift", " "},
        FilterCase{"line end cuts", "Lift1\r\nLift2", " Lift1"},
        FilterCase{"byte 26 cuts", "Lift1\x1a", " Lift1"}, FilterCase{"NUL cuts", "ab\0cd"s, " ab"},
        FilterCase{"all signs stay", "./-+,[]() !?><%", " ./-+,[]() !?><%"},
        FilterCase{"45 without blank give blank plus 39",
                   "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRS",
                   " abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLM"},
        FilterCase{"45 with blank give first 40", " abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQR",
                   " abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLM"},
        FilterCase{"40 with blank stay whole", " 123456789012345678901234567890123456789",
                   " 123456789012345678901234567890123456789"}));

// Every byte value in the middle of a value: kept exactly when it is in the
// field's set, otherwise it ends the kept part.
TEST(data_FilterSets, EveryByteInTheMiddleOfAValue) {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const std::string number = "1"s + c + "2";
    EXPECT_EQ(CleanPhoneNumber(number), IsPhoneChar(b) ? number : "1") << "byte " << b;
    const std::string text = " a"s + c + "b";
    EXPECT_EQ(CleanSmsText(text), IsTextChar(b) ? text : " a") << "byte " << b;
  }
}

TEST(data_FilterSets, SetsHoldTheirCharactersOnce) {
  EXPECT_EQ(kPhoneSet.size(), 13u);
  EXPECT_EQ(kTextSet.size(), 77u);
  EXPECT_EQ(std::set<char>(kPhoneSet.begin(), kPhoneSet.end()).size(), kPhoneSet.size());
  EXPECT_EQ(std::set<char>(kTextSet.begin(), kTextSet.end()).size(), kTextSet.size());
}

TEST(data_FilterSets, CleanForAppliesTheFieldsFilter) {
  EXPECT_EQ(CleanFor(FilterKind::kPhoneNumber, " +49 170"), "+49");
  EXPECT_EQ(CleanFor(FilterKind::kSmsText, "Lift 1"), " Lift 1");
}

// The order is the line order of the data file; a swapped or misspelt name
// puts a value into the wrong edit.
TEST(data_ValueFields, NamesAndFiltersInLineOrder) {
  const std::array<std::string_view, 29> names = {
      "MASTER1",   "MASTER2",  "MASTER3",   "MASTER4",  "MASTER5",   "MASTER6",
      "MASTER7",   "MASTER8",  "TEST1",     "TEST2",    "TEST3",     "TEST4",
      "TEST5",     "TEST6",    "TEST7",     "TEST8",    "SMSPhone1", "SMSText1",
      "SMSPhone2", "SMSText2", "SMSPhone3", "SMStext3", "SMSPhone4", "SMStext4",
      "SMSPhone5", "SMStext5", "SMSPhone6", "SMSText6", "Credit"};
  ASSERT_EQ(kValueFields.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(kValueFields[i].name, names[i]) << "line " << i + 1;
    const bool is_text = i >= 17 && i <= 27 && i % 2 == 1;
    EXPECT_EQ(kValueFields[i].filter, is_text ? FilterKind::kSmsText : FilterKind::kPhoneNumber)
        << names[i];
  }
}

// Random byte strings (fixed seed). Most bytes come from the field's set, so
// that long kept parts occur; the others are blanks, control characters or
// any byte at all.
class data_FilterProperties : public ::testing::Test {
 protected:
  std::string RandomValue(std::string_view set) {
    std::uniform_int_distribution<int> length(0, 60);
    std::uniform_int_distribution<int> any_byte(0, 255);
    std::uniform_int_distribution<std::size_t> in_set(0, set.size() - 1);
    std::uniform_int_distribution<int> low_byte(0, 32);
    std::string value;
    const int n = length(rng_);
    // One value in four is made of set bytes only and reaches the limits.
    const bool clean = any_byte(rng_) % 4 == 0;
    for (int i = 0; i < n; ++i) {
      const int kind = clean ? 7 : any_byte(rng_) % 8;
      if (kind == 0) {
        value.push_back(static_cast<char>(low_byte(rng_)));  // Blanks and control characters.
      } else if (kind <= 2) {
        value.push_back(static_cast<char>(any_byte(rng_)));
      } else {
        value.push_back(set[in_set(rng_)]);
      }
    }
    return value;
  }

  static constexpr int kRuns = 20000;
  std::mt19937 rng_{20240611u};
};

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
  return s;
}

// What holds for every cleaned number: at most 13 bytes, never a blank or a
// byte below 32; a prefix of the trimmed input. A byte outside the phone set
// (a letter, a double quote, a comma, DEL, a byte above 127) appears only as
// the single byte left after trimming, returned as it is; any result of two
// or more bytes is phone-set bytes only, and the longest such beginning.
TEST_F(data_FilterProperties, PhoneNumbers) {
  for (int run = 0; run < kRuns; ++run) {
    const std::string input = RandomValue("0123456789+*#");
    const std::string result = CleanPhoneNumber(input);
    const std::string_view trimmed = Trimmed(input);
    SCOPED_TRACE(::testing::PrintToString(input));
    ASSERT_LE(result.size(), kMaxPhoneLength);
    ASSERT_EQ(trimmed.substr(0, result.size()), result);
    for (char c : result) ASSERT_GT(static_cast<unsigned char>(c), 32u);
    if (trimmed.size() < 2) {
      ASSERT_EQ(result, trimmed);
    } else {
      for (char c : result) {
        ASSERT_TRUE(IsPhoneChar(c));
        ASSERT_NE(c, '"');
        ASSERT_NE(c, ',');
      }
      const bool longest = result.size() == kMaxPhoneLength || result.size() == trimmed.size() ||
                           !IsPhoneChar(trimmed[result.size()]);
      ASSERT_TRUE(longest);
    }
    ASSERT_EQ(CleanPhoneNumber(result), result);
  }
}

// What holds for every cleaned text: empty only for an empty input;
// otherwise it begins with a blank, holds at most 40 bytes, all from the text
// set (so no double quote, no line end, no control character), and is the
// longest such beginning of the input with the blank put in front.
TEST_F(data_FilterProperties, SmsTexts) {
  for (int run = 0; run < kRuns; ++run) {
    const std::string input = RandomValue(kTextSet);
    const std::string result = CleanSmsText(input);
    SCOPED_TRACE(::testing::PrintToString(input));
    ASSERT_EQ(result.empty(), input.empty());
    if (input.empty()) continue;
    ASSERT_EQ(result[0], ' ');
    ASSERT_LE(result.size(), kMaxSmsTextLength);
    for (char c : result) {
      ASSERT_TRUE(IsTextChar(c));
      ASSERT_NE(c, '"');
      ASSERT_GE(static_cast<unsigned char>(c), 32u);
    }
    const std::string blanked = input[0] == ' ' ? input : " " + input;
    ASSERT_EQ(blanked.substr(0, result.size()), result);
    const bool longest = result.size() == kMaxSmsTextLength || result.size() == blanked.size() ||
                         !IsTextChar(blanked[result.size()]);
    ASSERT_TRUE(longest);
    ASSERT_EQ(CleanSmsText(result), result);
  }
}

}  // namespace
}  // namespace vardolin
