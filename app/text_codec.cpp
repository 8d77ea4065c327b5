/*
 * Converts text between UTF-8 and single code pages, and repairs, measures and cuts UTF-8 text.
 * The functions that walk UTF-8 here take one sequence at a time from SequenceLength, which is the
 * one place where well-formedness is decided; DecodeSequence relies on that check and makes none
 * of its own. Windows-1250 goes through the constant table in both directions, while other code
 * pages are handed to the system's converter. Nothing is kept between calls.
 */
#include "app/text_codec.h"

#include <array>
#include <cstdint>

#include "platform/code_page.h"

namespace vardolin {
namespace {

// windows-1250, bytes 0x80 to 0xFF; below 0x80 it is ASCII.
constexpr std::array<char16_t, 128> kWindows1250High{
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

// The length of the well-formed UTF-8 sequence at the start of `bytes`, or 0
// when it is ill-formed (or cut off).
std::size_t SequenceLength(std::string_view bytes) {
  // Needs at least one byte, since the lead is read before the size is looked at; the callers test
  // for the end first. The cast matters where char is signed: 0xC3 would otherwise compare as a
  // negative number.
  const auto at = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = at(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // These bounds apply to the second byte only, the one place where overlong forms, surrogates and
  // too large values show; later bytes have the full range 0x80 to 0xBF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    // Lands here for a stray continuation byte, for 0xC0 and 0xC1, which could only begin overlong
    // forms of ASCII, and for 0xF5 and above.
    return 0;
  }
  // Must come before the reads below, which would run past the end of a cut-off sequence.
  if (bytes.size() < length) return 0;
  if (at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (at(i) < 0x80 || at(i) > 0xBF) return 0;
  }
  return length;
}

// Takes exactly one sequence that SequenceLength accepted. The masks strip the marker bits and the
// shifts join the rest: E2 82 AC gives 0x2000 | 0x80 | 0x2C = U+20AC.
char32_t DecodeSequence(std::string_view sequence) {
  const auto at = [&sequence](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(sequence[i]));
  };
  switch (sequence.size()) {
    case 1:
      return at(0);
    case 2:
      return ((at(0) & 0x1F) << 6) | (at(1) & 0x3F);
    case 3:
      return ((at(0) & 0x0F) << 12) | ((at(1) & 0x3F) << 6) | (at(2) & 0x3F);
    default:
      return ((at(0) & 0x07) << 18) | ((at(1) & 0x3F) << 12) | ((at(2) & 0x3F) << 6) |
             (at(3) & 0x3F);
  }
}


// Searches the table backwards, from character to index: U+0161 stands at index 0x1A, so its byte
// is 0x9A. U+0080 has no entry and yields nothing, because byte 0x80 is the euro sign.
std::optional<char> Windows1250Byte(char32_t c) {
  if (c < 0x80) return static_cast<char>(c);
  for (std::size_t i = 0; i < kWindows1250High.size(); ++i) {
    if (kWindows1250High[i] == c) return static_cast<char>(0x80 + i);
  }
  return std::nullopt;
}

}  // namespace

// Splits the value into groups of six bits from the low end: U+0141 becomes 0xC0 | 5 and 0x80 | 1,
// the bytes C5 81.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsValidUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t length = SequenceLength(bytes);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

std::string Windows1250ToUtf8(std::string_view bytes) {
  std::string out;
  // Only a lower bound: a byte from the upper half grows to two or three.
  out.reserve(bytes.size());
  for (const char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    AppendUtf8(out, b < 0x80 ? b : kWindows1250High[b - 0x80]);
  }
  return out;
}

std::optional<std::string> Utf8ToWindows1250(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    const std::size_t length = SequenceLength(utf8);
    // All or nothing: one bad sequence or unmapped character drops what was converted so far.
    // Empty input gives an empty string, not nullopt.
    if (length == 0) return std::nullopt;
    const std::optional<char> byte = Windows1250Byte(DecodeSequence(utf8.substr(0, length)));
    if (!byte) return std::nullopt;
    out += *byte;
    utf8.remove_prefix(length);
  }
  return out;
}

std::string CodePageToUtf8(unsigned code_page, std::string_view bytes) {
  if (code_page == kWindows1250CodePage) return Windows1250ToUtf8(bytes);
  if (std::optional<std::string> text = SystemCodePageToUtf8(code_page, bytes)) {
    return ToValidUtf8(*text);
  }
  // With no result from the system, the bytes are read as UTF-8, so ASCII survives.
  return ToValidUtf8(bytes);
}

std::optional<std::string> Utf8ToCodePage(unsigned code_page, std::string_view utf8) {
  if (code_page == kWindows1250CodePage) return Utf8ToWindows1250(utf8);
  return Utf8ToSystemCodePage(code_page, utf8);
}

std::string ToValidUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const std::size_t length = SequenceLength(bytes);
    if (length == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD
      // Skips a single byte so that reading resumes at the next possible lead: E2 82 41 gives two
      // U+FFFD and then "A".
      bytes.remove_prefix(1);
    } else {
      out += bytes.substr(0, length);
      bytes.remove_prefix(length);
    }
  }
  return out;
}

std::size_t Utf8PrefixLength(std::string_view utf8, std::size_t characters) {
  std::size_t at = 0;
  for (std::size_t n = 0; n < characters && at < utf8.size(); ++n) {
    const std::size_t length = SequenceLength(utf8.substr(at));
    // An ill-formed byte counts as one character, as in ToValidUtf8; adding 0 would leave the
    // position stuck.
    at += length == 0 ? 1 : length;
  }
  return at;
}

std::size_t Utf8Length(std::string_view utf8) {
  std::size_t count = 0;
  std::size_t at = 0;
  while (at < utf8.size()) {
    const std::size_t length = SequenceLength(utf8.substr(at));
    // Without the step of 1, this loop would never end on ill-formed text.
    at += length == 0 ? 1 : length;
    ++count;
  }
  return count;
}

}  // namespace vardolin
