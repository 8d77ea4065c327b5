/*
 * Offers no system code page conversion: both converters return nullopt whatever the input, and
 * the fallback is a constant.
 */
#include "platform/code_page.h"

namespace vardolin {

unsigned FallbackCodePage() { return kWindows1250CodePage; }

std::optional<std::string> SystemCodePageToUtf8(unsigned, std::string_view) { return std::nullopt; }

std::optional<std::string> Utf8ToSystemCodePage(unsigned, std::string_view) { return std::nullopt; }

}  // namespace vardolin
