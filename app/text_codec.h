#pragma once
// The two encodings of the settings file's texts.
//
// The window works in UTF-8. A settings file that is valid UTF-8 as a whole
// (what every Linux editor writes) holds UTF-8 texts; any other file is read
// in the ANSI code page of platform/code_page.h: windows-1250 on Linux, the
// code page of the Central European market the unit is sold in, which older
// translations were written in; the system's ANSI code page on Windows. The
// windows-1250 table here is total: the five bytes that the code page leaves
// undefined (0x81, 0x83, 0x88, 0x90, 0x98) stand for the control characters
// of the same number, so every byte string decodes and encodes back to
// itself. Other code pages are converted by the system.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vardolin {

// kAnsi: the code page FallbackCodePage() names (platform/code_page.h).
enum class TextEncoding { kUtf8, kAnsi };

// Appends the UTF-8 bytes of the character `c` (at most U+10FFFF).
void AppendUtf8(std::string& out, char32_t c);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// UTF-8 for windows-1250 bytes.
std::string Windows1250ToUtf8(std::string_view bytes);

// The windows-1250 bytes of UTF-8 text, or nothing when a character has no
// byte in the code page (or the text is not valid UTF-8).
std::optional<std::string> Utf8ToWindows1250(std::string_view utf8);

// UTF-8 for bytes in `code_page`: windows-1250 by the table here, any other
// code page by the system (each byte of a sequence the system cannot convert
// becomes U+FFFD).
std::string CodePageToUtf8(unsigned code_page, std::string_view bytes);

// The bytes of UTF-8 text in `code_page`, or nothing when a character has no
// bytes there.
std::optional<std::string> Utf8ToCodePage(unsigned code_page, std::string_view utf8);

// Valid UTF-8 text for any bytes: each byte of an ill-formed sequence becomes
// U+FFFD. Valid text comes back unchanged.
std::string ToValidUtf8(std::string_view bytes);

// The number of bytes of the first `characters` characters of valid UTF-8
// text (all of it when it has fewer).
std::size_t Utf8PrefixLength(std::string_view utf8, std::size_t characters);

// The number of characters of valid UTF-8 text.
std::size_t Utf8Length(std::string_view utf8);

}  // namespace vardolin
