#include "link/result_meaning.h"

#include "platform/translate.h"

namespace vardolin {

namespace {

struct Meaning {
  int code;
  const char* text;
};

// 3GPP TS 27.007, 9.2.
constexpr Meaning kEquipment[] = {
    {0, VARDOLIN_TRANSLATE_NOOP("UnitError", "phone failure")},
    {1, VARDOLIN_TRANSLATE_NOOP("UnitError", "no connection to phone")},
    {2, VARDOLIN_TRANSLATE_NOOP("UnitError", "phone adaptor link reserved")},
    {3, VARDOLIN_TRANSLATE_NOOP("UnitError", "operation not allowed")},
    {4, VARDOLIN_TRANSLATE_NOOP("UnitError", "operation not supported")},
    {5, VARDOLIN_TRANSLATE_NOOP("UnitError", "PH-SIM PIN required")},
    {10, VARDOLIN_TRANSLATE_NOOP("UnitError", "SIM not inserted")},
    {11, VARDOLIN_TRANSLATE_NOOP("UnitError", "SIM PIN required")},
    {12, VARDOLIN_TRANSLATE_NOOP("UnitError", "SIM PUK required")},
    {13, VARDOLIN_TRANSLATE_NOOP("UnitError", "SIM failure")},
    {14, VARDOLIN_TRANSLATE_NOOP("UnitError", "SIM busy")},
    {15, VARDOLIN_TRANSLATE_NOOP("UnitError", "SIM wrong")},
    {16, VARDOLIN_TRANSLATE_NOOP("UnitError", "incorrect password")},
    {17, VARDOLIN_TRANSLATE_NOOP("UnitError", "SIM PIN2 required")},
    {18, VARDOLIN_TRANSLATE_NOOP("UnitError", "SIM PUK2 required")},
    {20, VARDOLIN_TRANSLATE_NOOP("UnitError", "memory full")},
    {21, VARDOLIN_TRANSLATE_NOOP("UnitError", "invalid index")},
    {22, VARDOLIN_TRANSLATE_NOOP("UnitError", "not found")},
    {23, VARDOLIN_TRANSLATE_NOOP("UnitError", "memory failure")},
    {24, VARDOLIN_TRANSLATE_NOOP("UnitError", "text string too long")},
    {25, VARDOLIN_TRANSLATE_NOOP("UnitError", "invalid characters in text string")},
    {26, VARDOLIN_TRANSLATE_NOOP("UnitError", "dial string too long")},
    {27, VARDOLIN_TRANSLATE_NOOP("UnitError", "invalid characters in dial string")},
    {30, VARDOLIN_TRANSLATE_NOOP("UnitError", "no network service")},
    {31, VARDOLIN_TRANSLATE_NOOP("UnitError", "network timeout")},
    {32, VARDOLIN_TRANSLATE_NOOP("UnitError", "network not allowed, emergency calls only")},
    {100, VARDOLIN_TRANSLATE_NOOP("UnitError", "unknown error")},
};

// 3GPP TS 27.005, 3.2.5.
constexpr Meaning kMessages[] = {
    {300, VARDOLIN_TRANSLATE_NOOP("UnitError", "mobile equipment failure")},
    {301, VARDOLIN_TRANSLATE_NOOP("UnitError", "message service of the mobile equipment reserved")},
    {302, VARDOLIN_TRANSLATE_NOOP("UnitError", "operation not allowed")},
    {303, VARDOLIN_TRANSLATE_NOOP("UnitError", "operation not supported")},
    {304, VARDOLIN_TRANSLATE_NOOP("UnitError", "invalid PDU mode parameter")},
    {305, VARDOLIN_TRANSLATE_NOOP("UnitError", "invalid text mode parameter")},
    {310, VARDOLIN_TRANSLATE_NOOP("UnitError", "SIM not inserted")},
    {311, VARDOLIN_TRANSLATE_NOOP("UnitError", "SIM PIN required")},
    {312, VARDOLIN_TRANSLATE_NOOP("UnitError", "PH-SIM PIN required")},
    {313, VARDOLIN_TRANSLATE_NOOP("UnitError", "SIM failure")},
    {314, VARDOLIN_TRANSLATE_NOOP("UnitError", "SIM busy")},
    {315, VARDOLIN_TRANSLATE_NOOP("UnitError", "SIM wrong")},
    {316, VARDOLIN_TRANSLATE_NOOP("UnitError", "SIM PUK required")},
    {317, VARDOLIN_TRANSLATE_NOOP("UnitError", "SIM PIN2 required")},
    {318, VARDOLIN_TRANSLATE_NOOP("UnitError", "SIM PUK2 required")},
    {320, VARDOLIN_TRANSLATE_NOOP("UnitError", "memory failure")},
    {321, VARDOLIN_TRANSLATE_NOOP("UnitError", "invalid memory index")},
    {322, VARDOLIN_TRANSLATE_NOOP("UnitError", "memory full")},
    {330, VARDOLIN_TRANSLATE_NOOP("UnitError", "SMS centre address unknown")},
    {331, VARDOLIN_TRANSLATE_NOOP("UnitError", "no network service")},
    {332, VARDOLIN_TRANSLATE_NOOP("UnitError", "network timeout")},
    {340, VARDOLIN_TRANSLATE_NOOP("UnitError", "no acknowledgement expected")},
    {500, VARDOLIN_TRANSLATE_NOOP("UnitError", "unknown error")},
};

// The number behind `prefix`, when the rest of `result` is one.
bool NumberBehind(std::string_view result, std::string_view prefix, int& number) {
  if (result.substr(0, prefix.size()) != prefix) return false;
  result.remove_prefix(prefix.size());
  while (!result.empty() && result.front() == ' ') result.remove_prefix(1);
  if (result.empty() || result.size() > 4) return false;
  number = 0;
  for (char c : result) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  return true;
}

template <std::size_t N>
std::string Find(const Meaning (&table)[N], int code) {
  for (const Meaning& m : table) {
    if (m.code == code) return Translate("UnitError", m.text);
  }
  return {};
}

}  // namespace

bool IsSimProblem(std::string_view result) {
  int code = 0;
  if (NumberBehind(result, "+CME ERROR:", code)) return code >= 10 && code <= 18;
  if (NumberBehind(result, "+CMS ERROR:", code)) return code >= 310 && code <= 318;
  return false;
}

bool IsMemoryFull(std::string_view result) {
  int code = 0;
  if (NumberBehind(result, "+CME ERROR:", code)) return code == 20;
  if (NumberBehind(result, "+CMS ERROR:", code)) return code == 322;
  return false;
}

std::string ExplainResult(std::string_view result) {
  int code = 0;
  if (NumberBehind(result, "+CME ERROR:", code)) return Find(kEquipment, code);
  if (NumberBehind(result, "+CMS ERROR:", code)) return Find(kMessages, code);
  return {};
}

}  // namespace vardolin
