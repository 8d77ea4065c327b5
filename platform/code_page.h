#pragma once
// The code page of a settings file that is not UTF-8, and the system's own
// conversion for it. One backend per system:
//   POSIX (platform/posix/code_page.cpp): windows-1250, the code page of the
//     Central European market the unit is sold in, which older translations
//     were written in; app/text_codec.cpp converts it with its own table.
//   Windows (platform/win32/code_page.cpp): the system's ANSI code page
//     (GetACP), as every Windows program reads such a file, converted by
//     the system for any code page but windows-1250.

#include <optional>
#include <string>
#include <string_view>

namespace vardolin {

inline constexpr unsigned kWindows1250CodePage = 1250;

// The code page in which a text file that is not UTF-8 is read.
unsigned FallbackCodePage();

// UTF-8 for bytes in `code_page`, converted by the system; nothing when the
// system does not convert that code page.
std::optional<std::string> SystemCodePageToUtf8(unsigned code_page, std::string_view bytes);

// The bytes of UTF-8 text in `code_page`; nothing when a character has no
// bytes there (no look-alike is taken instead), the text is not valid UTF-8,
// or the system does not convert that code page.
std::optional<std::string> Utf8ToSystemCodePage(unsigned code_page, std::string_view utf8);

}  // namespace vardolin
