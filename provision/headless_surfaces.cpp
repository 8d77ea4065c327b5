#include "provision/headless_surfaces.h"

#include "data/input_filters.h"
#include "platform/error.h"

namespace vardolin::provision {

namespace {
// Line of the data file (0-based) of each entry step and each slot's edits.
constexpr std::size_t kCreditLine = 28;
constexpr std::size_t kFirstSlotLine = 16;
// These checks tie the line numbers to the field table: if its order changes, the build stops
// instead of values loading into the wrong fields.
static_assert(kValueFields[kCreditLine].name == "Credit");
static_assert(kValueFields[kFirstSlotLine].name == "SMSPhone1");
static_assert(kValueFields[kFirstSlotLine + 11].name == "SMSText6");
static_assert(kValueFields[kEntryCount - 2].name == "TEST8");

std::size_t EntryIndex(int step) {
  if (step < 1 || step > kEntryCount) throw Error("No phonebook entry " + std::to_string(step));
  return static_cast<std::size_t>(step - 1);
}
std::size_t SlotIndex(int slot) {
  if (slot < 1 || slot > kSlotCount) throw Error("No SMS slot " + std::to_string(slot));
  return static_cast<std::size_t>(slot - 1);
}
}  // namespace

void HeadlessValues::Load(const DataFileValues& values) {
  for (int step = 1; step <= kEntryCount; ++step) {
    const std::size_t line = step == kEntryCount ? kCreditLine : static_cast<std::size_t>(step - 1);
    SetEntryText(step, values[line]);
  }
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    // Each slot has two lines, recipient then text: slot 1 reads 16 and 17, slot 6 reads 26 and
    // 27.
    const std::size_t line = kFirstSlotLine + 2 * static_cast<std::size_t>(slot - 1);
    SetRecipient(slot, values[line]);
    SetText(slot, values[line + 1]);
  }
}

std::string HeadlessValues::EntryText(int step) const {
  return entries_[EntryIndex(step)];
}
void HeadlessValues::SetEntryText(int step, std::string_view text) {
  entries_[EntryIndex(step)] = CleanPhoneNumber(text);
}
std::string HeadlessValues::Recipient(int slot) const {
  return recipients_[SlotIndex(slot)];
}
void HeadlessValues::SetRecipient(int slot, std::string_view text) {
  recipients_[SlotIndex(slot)] = CleanPhoneNumber(text);
}
std::string HeadlessValues::Text(int slot) const {
  return texts_[SlotIndex(slot)];
}
void HeadlessValues::SetText(int slot, std::string_view text) {
  texts_[SlotIndex(slot)] = CleanSmsText(text);
}

}  // namespace vardolin::provision
