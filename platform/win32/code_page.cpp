#include "platform/code_page.h"

#include <windows.h>

#include <climits>

namespace vardolin {

unsigned FallbackCodePage() { return ::GetACP(); }

std::optional<std::string> SystemCodePageToUtf8(unsigned code_page, std::string_view bytes) {
  if (bytes.empty()) return std::string();
  if (bytes.size() > INT_MAX / 4) return std::nullopt;
  const int length = static_cast<int>(bytes.size());
  // Without MB_ERR_INVALID_CHARS: a byte the code page leaves undefined
  // still gives a character, so every file reads.
  const int wide_size = ::MultiByteToWideChar(code_page, 0, bytes.data(), length, nullptr, 0);
  if (wide_size <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  ::MultiByteToWideChar(code_page, 0, bytes.data(), length, wide.data(), wide_size);
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::nullopt;
  std::string utf8(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

std::optional<std::string> Utf8ToSystemCodePage(unsigned code_page, std::string_view utf8) {
  if (utf8.empty()) return std::string();
  if (utf8.size() > INT_MAX / 4) return std::nullopt;
  const int length = static_cast<int>(utf8.size());
  const int wide_size =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
  if (wide_size <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, wide.data(),
                        wide_size);
  BOOL used_default = FALSE;
  // No best fit: "č" must not silently become "c" in a code page without it.
  const int size = ::WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide.data(), wide_size,
                                         nullptr, 0, nullptr, &used_default);
  if (size <= 0 || used_default) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide.data(), wide_size, bytes.data(), size,
                        nullptr, &used_default);
  if (used_default) return std::nullopt;
  // A text that does not read back as itself would change the next time the
  // file is read.
  if (SystemCodePageToUtf8(code_page, bytes) != std::string(utf8)) return std::nullopt;
  return bytes;
}

}  // namespace vardolin
