#pragma once
// The conversion of the numbers the unit sends (indices, signal values) to
// integers, as the answer handlers use it.

#include <cstdint>
#include <string_view>

namespace vardolin {

// Converts a decimal integer text: an optional sign followed by one or more
// digits, nothing else (no blanks; callers trim where the protocol says so),
// within the 32-bit signed range. Anything else throws ConversionError with
// the message "'<text>' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);

}  // namespace vardolin
