// The SIM phonebook "SM": 100 locations of a number and a name (or up to
// 250 with --phonebook-size).

#include "unitsim/at_module.h"
#include "unitsim/text.h"

namespace vardolin::unitsim {

using namespace result;

namespace {

// `without_plus`: an international number is given without its "+"; its
// type, 145, still says that it is international.
std::string EntryFields(int index, const PhonebookEntry& entry, bool without_plus) {
  // A view into the entry, so cutting the "+" below leaves the stored number as it is.
  std::string_view number = entry.number;
  if (without_plus && number.starts_with('+')) number.remove_prefix(1);
  // NumberType gets entry.number, not the shortened view: once the "+" is cut, nothing in `number`
  // tells an international number from a local one.
  return std::to_string(index) + "," + Quoted(number) + "," +
         std::to_string(NumberType(entry.number)) + "," + Quoted(entry.name);
}

}  // namespace

Module::Outcome Module::PhonebookStorage(const Command& c) {
  switch (c.mode) {
    case Mode::kTest:
      InfoLine("+CPBS: (\"SM\")");
      return {};
    case Mode::kRead:
      InfoLine("+CPBS: \"SM\"," + std::to_string(sim_.UsedPhonebookLocations()) + "," +
               std::to_string(options_.phonebook_size));
      return {};
    case Mode::kSet:
      if (EqualsNoCase(c.params[0].value, "SM")) return {};
      return kCmeNotSupported;
    default:
      return kError;
  }
}

// Reads one location ("AT+CPBR=5", where `last` falls back to `first`) or an inclusive range. Free
// locations are skipped without a line, so a range with no entries answers plain OK, unlike a
// search without a match.
Module::Outcome Module::PhonebookRead(const Command& c) {
  if (c.mode == Mode::kTest) {
    InfoLine("+CPBR: (1-" + std::to_string(options_.phonebook_size) + ")," +
             std::to_string(kMaxNumberDigits) + "," + std::to_string(kMaxNameLength));
    return {};
  }
  if (c.mode != Mode::kSet) return kError;
  const auto first = ToInt(c.params[0].value);
  const auto last = c.params.size() > 1 ? ToInt(c.params[1].value) : first;
  if (!first || !last) return kError;
  // Together the three tests keep i within 1 to phonebook_size, which the i - 1 below needs. With
  // 100 locations, "1,100" passes, while "0,5", "5,101" and "7,3" are refused before a line goes
  // out.
  if (*first < 1 || *last > options_.phonebook_size || *first > *last) return kCmeInvalidIndex;
  for (int i = *first; i <= *last; ++i) {
    if (const auto& entry = sim_.phonebook[i - 1]) InfoLine("+CPBR: " + EntryFields(i, *entry, options_.phonebook_without_plus));
  }
  return {};
}

Module::Outcome Module::PhonebookFind(const Command& c) {
  if (c.mode == Mode::kTest) {
    InfoLine("+CPBF: " + std::to_string(kMaxNumberDigits) + "," + std::to_string(kMaxNameLength));
    return {};
  }
  if (c.mode != Mode::kSet) return kError;
  bool found = false;
  // Goes on after a match, so each matching entry is listed in location order; `found` only picks
  // the final result.
  for (int i = 1; i <= options_.phonebook_size; ++i) {
    const auto& entry = sim_.phonebook[i - 1];
    if (entry && StartsWithNoCase(entry->name, c.params[0].value)) {
      InfoLine("+CPBF: " + EntryFields(i, *entry, options_.phonebook_without_plus));
      found = true;
    }
  }
  if (!found) return kCmeNotFound;
  return {};
}

// Writes to a given location, deletes it when only the location is given, or stores in the first
// free one when the location is left out. Each check comes before the store, so a refused command
// changes nothing.
Module::Outcome Module::PhonebookWrite(const Command& c) {
  if (c.mode == Mode::kTest) {
    InfoLine("+CPBW: (1-" + std::to_string(options_.phonebook_size) + ")," +
             std::to_string(kMaxNumberDigits) + ",(129,145)," + std::to_string(kMaxNameLength));
    return {};
  }
  if (c.mode != Mode::kSet) return kError;
  std::optional<int> index;
  if (!c.param(0).empty()) {
    index = ToInt(c.param(0).value);
    if (!index) return kError;
    if (*index < 1 || *index > options_.phonebook_size) return kCmeInvalidIndex;
  }
  if (c.param(1).empty() && c.param(2).empty() && c.param(3).empty()) {
    // "AT+CPBW=n" (and "AT+CPBW=n,,,") deletes location n; a free location is no error.
    if (!index) return kError;
    if (sim_.phonebook[*index - 1]) {
      sim_.phonebook[*index - 1].reset();
      Changed();
    }
    return {};
  }
  // Reached when the number is missing but another field is given, as in AT+CPBW=5,,,"BOB".
  if (c.param(1).value.empty()) return kCmeIncorrectParameters;
  switch (CheckNumber(c.param(1).value, kMaxNumberDigits)) {
    case NumberProblem::kNone:
      break;
    case NumberProblem::kTooLong:
      return kCmeDialStringTooLong;
    case NumberProblem::kBadCharacter:
      return kCmeBadDialCharacter;
  }
  const auto number = TypedNumber(c.param(1).value, c.param(2));
  if (!number) return kCmeIncorrectParameters;
  const std::string& name = c.param(3).value;
  if (name.size() > kMaxNameLength) return kCmeTextTooLong;
  if (!index) {
    // `!index` in the condition stops at the lowest free location: with 1 and 2 taken and 3 free,
    // index becomes 3. If it is still unset after the loop, there is no room.
    for (int i = 1; i <= options_.phonebook_size && !index; ++i) {
      if (!sim_.phonebook[i - 1]) index = i;
    }
    if (!index) return kCmeMemoryFull;
  }
  // A location that is already taken is overwritten without an error.
  sim_.phonebook[*index - 1] = PhonebookEntry{*number, name};
  Changed();
  return {};
}

Module::Outcome Module::PhonebookPurge(const Command& c) {
  switch (c.mode) {
    case Mode::kTest:
      InfoLine("^SPBD: (\"SM\")");
      return {};
    case Mode::kSet:
      if (!EqualsNoCase(c.params[0].value, "SM")) return kCmeNotSupported;
      // Changed() is skipped for a phonebook that is already empty, as in the delete branch of
      // PhonebookWrite; the answer is OK either way.
      if (sim_.UsedPhonebookLocations() > 0) {
        for (auto& entry : sim_.phonebook) entry.reset();
        Changed();
      }
      return {};
    default:
      return kError;
  }
}

}  // namespace vardolin::unitsim
