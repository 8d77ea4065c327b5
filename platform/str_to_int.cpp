/*
 * Turns decimal text into a 32-bit integer by gathering digits in a 64-bit value and applying the
 * sign last.
 */
#include "platform/str_to_int.h"

#include <string>

#include "platform/error.h"
#include "platform/translate.h"

namespace vardolin {

std::int32_t StrToInt(std::string_view text) {
  auto fail = [&]() -> std::int32_t {
    throw ConversionError(Fill(Translate("Error", "'%1' is not a valid integer value"), {text}));
  };
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Catches empty text and a lone sign.
  if (i == text.size()) return fail();
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return fail();
    value = value * 10 + (c - '0');
    // Checked at each digit so that long text cannot overflow 64 bits; 2147483648 passes here
    // because a minus sign makes it valid.
    if (value > 2147483648LL) return fail();
  }
  if (negative) value = -value;
  if (value > 2147483647LL || value < -2147483648LL) return fail();
  return static_cast<std::int32_t>(value);
}

}  // namespace vardolin
