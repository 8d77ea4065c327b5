#pragma once
// What the unit holds in the benchmarks: a SIM with all 17 named phonebook
// entries filled (the unit as a technician finds it in the field) and the six
// SMS slots, and the slot values that Save SMSs writes.

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "data/input_filters.h"
#include "simcard/sim_operations.h"
#include "unitsim/sim_file.h"

namespace vardolin::bench {

// The numbers of the 17 named entries (kEntryNames), in write-step order.
inline constexpr std::array<const char*, 17> kEntryNumbers = {
    "+420601100201", "+420601100202", "+420601100203", "+420601100204", "112",
    "+420777312459", "+420602555013", "+420731000418", "+420603410001", "+420603410002",
    "+420603410003", "+420603410004", "+420604998877", "+420604998878", "0800123456",
    "+420605000008", "*101#",
};

// The edits of slot 1 to 6: recipient and text, as the window names them.
inline std::string_view SlotRecipientEdit(int slot) { return kValueFields[16 + 2 * (slot - 1)].name; }
inline std::string_view SlotTextEdit(int slot) { return kValueFields[17 + 2 * (slot - 1)].name; }

// The six SMS slots: recipient and text (texts start with a blank, at most
// 40 characters, as the window's filter leaves them).
inline constexpr std::array<std::pair<const char*, const char*>, 6> kSlotValues = {{
    {"+420601100201", " Credit check, unit 4711"},
    {"+420601100202", " Lift 1 stopped between floors"},
    {"+420601100203", " Lift 2 stopped between floors"},
    {"+420603410001", " Input 1, machine room door open"},
    {"+420603410002", " Input 2, pit flooded"},
    {"+420603410003", " Input 3, power failure, on battery"},
}};

inline constexpr const char* kCentre = "+420600000100";

inline unitsim::SimCard BenchSimCard() {
  unitsim::SimCard card;
  for (std::size_t i = 0; i < kEntryNumbers.size(); ++i) {
    card.phonebook[i] = unitsim::PhonebookEntry{kEntryNumbers[i], std::string(kEntryNames[i])};
  }
  for (std::size_t i = 0; i < kSlotValues.size(); ++i) {
    card.messages[i] = unitsim::Message{kSlotValues[i].first, kSlotValues[i].second,
                                        unitsim::MessageStatus::kStoredUnsent, ""};
  }
  card.centre = kCentre;
  return card;
}

}  // namespace vardolin::bench
