/*
 * Checks that StrToInt accepts a whole string as a signed 32-bit decimal number, and otherwise
 * throws a ConversionError that quotes the input.
 */
#include "platform/str_to_int.h"

#include <gtest/gtest.h>

#include "platform/error.h"

namespace vardolin {
namespace {

TEST(StrToInt, AcceptsDecimalIntegersOnly) {
  const struct {
    const char* text;
    // The smallest value is written -2147483647 - 1 because 2147483648 does not fit a 32-bit int
    // literal.
    std::int32_t value;
  } good[] = {{"0", 0}, {"17", 17}, {"-3", -3}, {"+5", 5}, {"007", 7},
              {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}};
  for (const auto& c : good) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
  for (const char* bad : {"", " 1", "1 ", "x", "1x", "-", "+", "0x10", "$10", "2147483648",
                          "-2147483649", "99999999999999999999", "1,2"}) {
    EXPECT_THROW(StrToInt(bad), ConversionError) << '"' << bad << '"';
  }
  try {
    StrToInt("abc");
  } catch (const ConversionError& e) {
    EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
  }
}

}  // namespace
}  // namespace vardolin
