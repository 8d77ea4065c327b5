#pragma once
// The two filters that clean every value the technician edits for the unit,
// and the table of the 29 value edits with the filter each one uses.
//
// A filter never refuses input: it cuts the text down to what may stay. Texts
// are byte strings in the system's ANSI code page; a byte above 127 is in
// neither character set. Neither set holds a double quote, a line end or any
// other control character, and the phone set holds no comma, so a cleaned
// value placed unchanged into an AT command or an SMS body cannot end or split
// it.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace vardolin {

// Characters that may stay in a phone number or the credit code.
inline constexpr std::string_view kPhoneSet = "0123456789+*#";

// Characters that may stay in an SMS text: basic Latin letters (no accents),
// digits, the blank and fourteen signs.
inline constexpr std::string_view kTextSet =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ./-+,[]() !?><%0123456789";

// Longest cleaned number.
inline constexpr std::size_t kMaxPhoneLength = 13;

// Longest cleaned SMS text, its leading blank included.
inline constexpr std::size_t kMaxSmsTextLength = 40;

// Numbers shorter than this after trimming are returned as they are.
inline constexpr std::size_t kMinFilteredPhoneLength = 2;

// Cleans a phone number or the credit code: trims bytes of code 32 or less
// from both ends; a result of 0 or 1 bytes is returned as it is (even a byte
// outside the phone set); otherwise keeps the longest beginning made of
// phone-set bytes, at most 13 of them.
std::string CleanPhoneNumber(std::string_view text);

// Cleans an SMS text: an empty text stays empty; otherwise a blank is put in
// front unless the text already starts with one, then the longest beginning
// made of text-set bytes is kept, at most 40 of them. Not trimmed.
std::string CleanSmsText(std::string_view text);

enum class FilterKind { kPhoneNumber, kSmsText };

// Applies the filter of the given kind.
std::string CleanFor(FilterKind kind, std::string_view text);

// One of the 29 edits that hold a value for the unit: its control name in the
// window and the filter its change handler applies.
struct ValueField {
  std::string_view name;
  FilterKind filter;
};

inline constexpr std::size_t kValueFieldCount = 29;

// The 29 value edits in the order of the lines of the data file. The credit
// code comes last, after the six SMS slots.
inline constexpr std::array<ValueField, kValueFieldCount> kValueFields = {{
    {"MASTER1", FilterKind::kPhoneNumber},   {"MASTER2", FilterKind::kPhoneNumber},
    {"MASTER3", FilterKind::kPhoneNumber},   {"MASTER4", FilterKind::kPhoneNumber},
    {"MASTER5", FilterKind::kPhoneNumber},   {"MASTER6", FilterKind::kPhoneNumber},
    {"MASTER7", FilterKind::kPhoneNumber},   {"MASTER8", FilterKind::kPhoneNumber},
    {"TEST1", FilterKind::kPhoneNumber},     {"TEST2", FilterKind::kPhoneNumber},
    {"TEST3", FilterKind::kPhoneNumber},     {"TEST4", FilterKind::kPhoneNumber},
    {"TEST5", FilterKind::kPhoneNumber},     {"TEST6", FilterKind::kPhoneNumber},
    {"TEST7", FilterKind::kPhoneNumber},     {"TEST8", FilterKind::kPhoneNumber},
    {"SMSPhone1", FilterKind::kPhoneNumber}, {"SMSText1", FilterKind::kSmsText},
    {"SMSPhone2", FilterKind::kPhoneNumber}, {"SMSText2", FilterKind::kSmsText},
    {"SMSPhone3", FilterKind::kPhoneNumber}, {"SMStext3", FilterKind::kSmsText},
    {"SMSPhone4", FilterKind::kPhoneNumber}, {"SMStext4", FilterKind::kSmsText},
    {"SMSPhone5", FilterKind::kPhoneNumber}, {"SMStext5", FilterKind::kSmsText},
    {"SMSPhone6", FilterKind::kPhoneNumber}, {"SMSText6", FilterKind::kSmsText},
    {"Credit", FilterKind::kPhoneNumber},
}};

}  // namespace vardolin
