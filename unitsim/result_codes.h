#pragma once
// Every final result the simulated module gives, with the number it sends
// after ATV0 (OK, ERROR) or after "+CME ERROR:" / "+CMS ERROR:", and the text
// it sends instead of that number after AT+CMEE=2. One row a code; the
// handlers return the rows by name.

#include <string_view>

namespace vardolin::unitsim {

struct ResultCode {
  enum class Family {
    kFinal,  // OK, ERROR
    kCme,    // +CME ERROR: mobile equipment (phonebook, settings)
    kCms,    // +CMS ERROR: message service
  };
  Family family = Family::kFinal;
  int number = 0;
  std::string_view text;
  bool operator==(const ResultCode&) const = default;
};

namespace result {

using F = ResultCode::Family;

inline constexpr ResultCode kOk{F::kFinal, 0, "OK"};
inline constexpr ResultCode kError{F::kFinal, 4, "ERROR"};

inline constexpr ResultCode kCmeNotAllowed{F::kCme, 3, "operation not allowed"};
inline constexpr ResultCode kCmeNotSupported{F::kCme, 4, "operation not supported"};
inline constexpr ResultCode kCmeMemoryFull{F::kCme, 20, "memory full"};
inline constexpr ResultCode kCmeInvalidIndex{F::kCme, 21, "invalid index"};
inline constexpr ResultCode kCmeNotFound{F::kCme, 22, "not found"};
inline constexpr ResultCode kCmeTextTooLong{F::kCme, 24, "text string too long"};
inline constexpr ResultCode kCmeDialStringTooLong{F::kCme, 26, "dial string too long"};
inline constexpr ResultCode kCmeBadDialCharacter{F::kCme, 27, "invalid characters in dial string"};
inline constexpr ResultCode kCmeIncorrectParameters{F::kCme, 50, "Incorrect parameters"};

inline constexpr ResultCode kCmsNotAllowed{F::kCms, 302, "operation not allowed"};
inline constexpr ResultCode kCmsNotSupported{F::kCms, 303, "operation not supported"};
inline constexpr ResultCode kCmsBadTextParameter{F::kCms, 305, "invalid text mode parameter"};
inline constexpr ResultCode kCmsInvalidIndex{F::kCms, 321, "invalid memory index"};
inline constexpr ResultCode kCmsMemoryFull{F::kCms, 322, "memory full"};
inline constexpr ResultCode kCmsNoNetwork{F::kCms, 331, "no network service"};

}  // namespace result
}  // namespace vardolin::unitsim
