/*
 * Counts what a SimCard holds, translates message states to and from their text-mode words, checks
 * phone numbers and builds a sample card. Slots are optionals in fixed arrays, so a free location
 * is an empty optional and location n sits at array position n - 1. No state is kept between
 * calls.
 */
#include "unitsim/sim_contents.h"

#include "unitsim/text.h"

namespace vardolin::unitsim {

namespace {

// Indexed by the numeric value of MessageStatus, so the words must stay in the order of its
// enumerators; StatusText and StatusFromText both depend on it.
constexpr std::string_view kStatusWords[] = {"REC UNREAD", "REC READ", "STO UNSENT", "STO SENT"};

}  // namespace

int SimCard::UsedPhonebookLocations() const {
  int used = 0;
  for (const auto& entry : phonebook) used += entry.has_value();
  return used;
}

int SimCard::LastPhonebookLocation() const {
  for (int i = kMaxPhonebookSize; i >= 1; --i) {
    if (phonebook[i - 1]) return i;
  }
  return 0;
}

int SimCard::UsedMessageSlots() const {
  int used = 0;
  for (const auto& message : messages) used += message.has_value();
  return used;
}

std::string_view StatusText(MessageStatus status) {
  return kStatusWords[static_cast<int>(status)];
}

std::optional<MessageStatus> StatusFromText(std::string_view text) {
  for (int i = 0; i < 4; ++i) {
    if (EqualsNoCase(text, kStatusWords[i])) return static_cast<MessageStatus>(i);
  }
  return std::nullopt;
}

NumberProblem CheckNumber(std::string_view number, std::size_t max_digits) {
  std::string_view digits = number;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  for (char ch : digits) {
    const bool allowed = (ch >= '0' && ch <= '9') || ch == '*' || ch == '#' || ch == 'p' ||
                         ch == 'P' || ch == 'w' || ch == 'W';
    if (!allowed) return NumberProblem::kBadCharacter;
  }
  // Checked after the characters, so a number that is both malformed and too long reports
  // kBadCharacter. An empty number passes as kNone, and callers that need one must test for it.
  if (digits.size() > max_digits) return NumberProblem::kTooLong;
  return NumberProblem::kNone;
}

int NumberType(std::string_view number) {
  return !number.empty() && number.front() == '+' ? 145 : 129;
}

SimCard DemoSimCard() {
  SimCard card;
  card.centre = "+420600000100";
  auto put = [&](int index, const char* number, const char* name) {
    card.phonebook[index - 1] = PhonebookEntry{number, name};
  };
  put(1, "+420601234567", "MASTER1");
  put(2, "112", "MASTER2");
  put(3, "+420602345678", "MASTER3");
  put(4, "+420603456789", "TEST1");
  put(5, "+420604567890", "TEST2");
  put(6, "*101#", "CRED");
  put(7, "1", "IO");
  card.messages[0] = Message{"+420601234567", " Credit check", MessageStatus::kStoredUnsent, ""};
  card.messages[1] = Message{"+420602345678", " Lift1 stopped", MessageStatus::kStoredUnsent, ""};
  // Position 3 is index 4, so index 3 stays free and the demo storage has a gap.
  card.messages[3] = Message{"+420603456789", " Input1 alarm", MessageStatus::kStoredUnsent, ""};
  return card;
}

}  // namespace vardolin::unitsim
