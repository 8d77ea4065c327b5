#pragma once
// What the unit holds in the benchmarks: a SIM with all 17 named phonebook
// entries filled (the unit as a technician finds it in the field) and the six
// SMS slots, and the slot values that Save SMSs writes.

#include <array>
#include <string>
#include <utility>

#include "unitsim/sim_file.h"

namespace vardolin::bench {

// The 17 named entries in write-step order, with realistic numbers.
inline constexpr std::array<std::pair<const char*, const char*>, 17> kFullPhonebook = {{
    {"MASTER1", "+420601100201"},
    {"MASTER2", "+420601100202"},
    {"MASTER3", "+420601100203"},
    {"MASTER4", "+420601100204"},
    {"MASTER5", "112"},
    {"MASTER6", "+420777312459"},
    {"MASTER7", "+420602555013"},
    {"MASTER8", "+420731000418"},
    {"TEST1", "+420603410001"},
    {"TEST2", "+420603410002"},
    {"TEST3", "+420603410003"},
    {"TEST4", "+420603410004"},
    {"TEST5", "+420604998877"},
    {"TEST6", "+420604998878"},
    {"TEST7", "0800123456"},
    {"TEST8", "+420605000008"},
    {"CRED", "*101#"},
}};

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
  for (std::size_t i = 0; i < kFullPhonebook.size(); ++i) {
    card.phonebook[i] = unitsim::PhonebookEntry{kFullPhonebook[i].second, kFullPhonebook[i].first};
  }
  for (std::size_t i = 0; i < kSlotValues.size(); ++i) {
    card.messages[i] = unitsim::Message{kSlotValues[i].first, kSlotValues[i].second,
                                        unitsim::MessageStatus::kStoredUnsent, ""};
  }
  card.centre = kCentre;
  return card;
}

}  // namespace vardolin::bench
