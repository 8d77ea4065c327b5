// Basic commands, identification and the module's general settings.

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "unitsim/at_module.h"
#include "unitsim/text.h"

namespace vardolin::unitsim {

using namespace result;

// Answers the basic commands and the extended ones for identification and general settings.
// RunBasic takes one basic command from the raw body and moves the position behind it, while the
// other handlers get a parsed Command and branch on its mode. Setting and Fixed are driven by the
// two tables: each looks up the row that has the command's name and finds there all that sets one
// such command apart from another. Text for the client goes out through InfoLine first, and the
// returned Outcome then carries the result.
const Module::SettingRow Module::kSettings[] = {
    {"+CMEE", &Module::cmee_, 2, "(0-2)", true, SettingRow::Read::kValue},
    {"+CSDH", &Module::show_text_params_, 1, "(0,1)", true, SettingRow::Read::kValue},
    {"+CREG", &Module::registration_mode_, 2, "(0-2)", true, SettingRow::Read::kRegistration},
    {"+CGREG", &Module::gprs_registration_mode_, 2, "(0-2)", true,
     SettingRow::Read::kRegistration},
    // Caller number and extended ring: the unit never rings here, so these
    // are only kept.
    {"+CLIP", &Module::clip_, 1, "(0,1)", false, SettingRow::Read::kValueThenOne},
    {"+CRC", &Module::crc_, 1, "(0,1)", false, SettingRow::Read::kValue},
};

const Module::FixedRow Module::kFixed[] = {
    {"+CGMM", "", std::nullopt, kModel},
    {"+GMM", "", std::nullopt, kModel},
    {"+CGMR", "", std::nullopt, kRevision},
    {"+GMR", "", std::nullopt, kRevision},
    {"+CGSN", "", std::nullopt, kImei},
    {"+GSN", "", std::nullopt, kImei},
    {"+GCAP", "", std::nullopt, "+GCAP: +CGSM"},
    {"+CPAS", "+CPAS: (0-5)", std::nullopt, "+CPAS: 0"},
    {"+CBC", "+CBC: (0-3),(0-100)", std::nullopt, "+CBC: 0,100"},
    {"+CNUM", "", std::nullopt, ""},  // the SIM holds no own number
};

Module::Outcome Module::RunBasic(std::string_view body, std::size_t& pos) {
  auto number = [&]() -> std::optional<int> {
    const std::size_t start = pos;
    while (pos < body.size() && std::isdigit(static_cast<unsigned char>(body[pos]))) ++pos;
    if (start == pos) return std::nullopt;
    return ToInt(body.substr(start, pos - start));
  };
  const char letter = Upper(body[pos++]);
  if (letter == '&') {
    if (pos >= body.size()) return kError;
    const char second = Upper(body[pos++]);
    const int value = number().value_or(0);
    switch (second) {
      case 'F':
        if (value != 0) return kError;
        ResetSettings();
        return kOk;
      case 'C':
      case 'D':
      case 'K':
      case 'W':
        return kOk;  // line signals and profile storage mean nothing on this line
      default:
        return kError;
    }
  }
  switch (letter) {
    case 'E':
    case 'V':
    case 'Q': {
      // A missing value counts as 0, so "ATE" turns the echo off.
      const int value = number().value_or(0);
      if (value > 1) return kError;
      if (letter == 'E') echo_ = value == 1;
      if (letter == 'V') verbose_ = value == 1;
      if (letter == 'Q') quiet_ = value == 1;
      return kOk;
    }
    case 'Z':
      if (number().value_or(0) != 0) return kError;
      ResetSettings();
      return kOk;
    case 'I': {
      const int value = number().value_or(0);
      if (value == 0) {
        InfoLine(options_.manufacturer);
        InfoLine(kModel);
        InfoLine("REVISION " + std::string(kRevision));
        return kOk;
      }
      if (value == 3) {
        InfoLine(kRevision);
        return kOk;
      }
      return kError;
    }
    case 'X':
    case 'L':
    case 'M':
    case 'H':
      number();
      return kOk;
    case 'S': {
      const auto reg = number();
      if (!reg || *reg > 99) return kError;
      if (pos < body.size() && body[pos] == '?') {
        ++pos;
        static constexpr int kDefaults[] = {0, 0, 43, 13, 10, 8, 2, 50, 2, 6, 14};
        const int value = *reg < 11 ? kDefaults[*reg] : 0;
        char text[8];
        std::snprintf(text, sizeof text, "%03d", value);
        InfoLine(text);
        return kOk;
      }
      if (pos < body.size() && body[pos] == '=') {
        ++pos;
        const auto value = number();
        if (!value || *value > 255) return kError;
        return kOk;  // accepted; the simulated line does not change its timing
      }
      return kError;
    }
    default:
      return kError;  // dialling and everything else this module does not know
  }
}

Module::Outcome Module::Setting(const Command& c) {
  // The result is dereferenced at once, so only commands with a row in kSettings may be routed
  // here. The comparison is exact and relies on the parser's upper-case names.
  const SettingRow& row = *std::find_if(std::begin(kSettings), std::end(kSettings),
                                        [&](const SettingRow& r) { return r.name == c.name; });
  // A reference to the module's own field, picked by the row's member pointer; the assignment in
  // the set form changes the module through it.
  int& setting = this->*row.value;
  switch (c.mode) {
    case Mode::kTest:
      InfoLine(c.name + ": " + std::string(row.range));
      return {};
    case Mode::kRead:
      switch (row.read) {
        case SettingRow::Read::kValue:
          InfoLine(c.name + ": " + std::to_string(setting));
          break;
        case SettingRow::Read::kValueThenOne:
          InfoLine(c.name + ": " + std::to_string(setting) + ",1");
          break;
        case SettingRow::Read::kRegistration:
          InfoLine(c.name + ": " + RegistrationFields(setting));
          break;
      }
      return {};
    case Mode::kSet: {
      const Param& p = c.params[0];
      // With empty_is_zero, "AT+CMEE=" sets 0. A quoted "" does not count as empty and goes
      // through ToInt like other text.
      const auto value = row.empty_is_zero && p.empty() ? std::optional<int>(0) : ToInt(p.value);
      if (!value || *value < 0 || *value > row.max) return kError;
      setting = *value;
      return {};
    }
    default:
      return kError;
  }
}

Module::Outcome Module::Fixed(const Command& c) {
  // As in Setting, the name must have a row, here in kFixed.
  const FixedRow& row = *std::find_if(std::begin(kFixed), std::end(kFixed),
                                      [&](const FixedRow& r) { return r.name == c.name; });
  std::optional<std::string_view> answer;  // nullopt: the set form, and any form without a row
  switch (c.mode) {
    case Mode::kTest:
      answer = row.test;
      break;
    case Mode::kRead:
      answer = row.read;
      break;
    case Mode::kExecute:
      answer = row.execute;
      break;
    case Mode::kSet:
      break;
  }
  if (!answer) return kError;
  if (!answer->empty()) InfoLine(*answer);
  return {};
}

Module::Outcome Module::Identity(const Command& c) {
  if (c.mode == Mode::kTest) return {};
  if (c.mode == Mode::kSet) return kError;
  if (c.name == "+CCID" || c.name == "^SCID") {
    // Both forms answer on the modules that know +CCID; ^SCID has no read form.
    if (c.mode == Mode::kRead && c.name == "^SCID") return kError;
    InfoLine(c.name + ": " + options_.iccid);
    return {};
  }
  if (c.mode == Mode::kRead) return kError;
  InfoLine(c.name == "+CIMI" ? options_.imsi : options_.manufacturer);
  return {};
}

Module::Outcome Module::CharacterSet(const Command& c) {
  static constexpr std::string_view kSets[] = {"GSM", "IRA", "8859-1"};
  switch (c.mode) {
    case Mode::kTest:
      InfoLine("+CSCS: (\"GSM\",\"IRA\",\"8859-1\")");
      return {};
    case Mode::kRead:
      InfoLine("+CSCS: " + Quoted(charset_));
      return {};
    case Mode::kSet:
      for (std::string_view set : kSets) {
        // The table's spelling is stored, not the client's, so a set with "ira" reads back as
        // "IRA".
        if (EqualsNoCase(c.params[0].value, set)) {
          // The texts are kept as bytes; every offered set passes them unchanged.
          charset_ = std::string(set);
          return {};
        }
      }
      return kCmeNotSupported;
    default:
      return kError;
  }
}

Module::Outcome Module::Functionality(const Command& c) {
  switch (c.mode) {
    case Mode::kTest:
      InfoLine("+CFUN: (0,1,4),(0,1)");
      return {};
    case Mode::kRead:
      InfoLine("+CFUN: 1");
      return {};
    case Mode::kSet: {
      const auto value = ToInt(c.params[0].value);
      // The level is only checked, not kept: the read form reports 1 whatever was set.
      if (!value || (*value != 0 && *value != 1 && *value != 4)) return kError;
      return {};
    }
    default:
      return kError;
  }
}

Module::Outcome Module::Pin(const Command& c) {
  switch (c.mode) {
    case Mode::kTest:
      return {};
    case Mode::kRead:
      InfoLine("+CPIN: READY");
      return {};
    case Mode::kSet:
      return kCmeNotAllowed;  // no PIN is asked for
    default:
      return kError;
  }
}

}  // namespace vardolin::unitsim
