/*
 * Works out where a SIM departs from the data file and reads the "+CPBR:" lines needed for that.
 * For the phonebook, PhonebookLocations tells the caller how far the SIM's locations go,
 * ParsePhonebookLine turns each line read beyond location 100 into an entry, and UnexpectedEntries
 * filters entries from either read. For the messages, CompareSlots goes over the slots in three
 * passes and then over the listing once, so that each listed message is claimed by one slot at
 * most and the rest come out as unexpected. The functions keep no state between calls.
 */
#include "provision/sim_compare.h"

#include <algorithm>
#include <charconv>

#include "platform/port_list.h"
#include "simcard/sim_operations.h"

namespace vardolin::provision {

namespace {

// Takes the whole text or nothing: " 12 " gives 12, while "12x", an empty text and a number too
// large for an int give nothing. A minus sign is accepted, so callers check the range themselves.
std::optional<int> Number(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// What the unit sent, fit to be shown.
std::string Shown(std::string_view text) {
  return CleanDeviceText(text, 80);
}

// An exact match, case included: "master1" is not the entry "MASTER1" and is reported as
// unexpected.
bool IsNamedEntry(std::string_view name) {
  return std::find(std::begin(kEntryNames), std::end(kEntryNames), name) != std::end(kEntryNames);
}

// The outcomes that say how far the write got rather than what the SIM
// holds: kept as the sequence reported them.
bool IsStepOutcome(Outcome outcome) {
  switch (outcome) {
    case Outcome::kRefused:
    case Outcome::kNotSent:
    case Outcome::kNoAnswer:
    case Outcome::kNotReached:
    case Outcome::kErased:
    case Outcome::kUnchecked:
      return true;
    default:
      // The other outcomes are verdicts on what was read, which CompareSlots works out anew from
      // the listing. A new outcome lands here too, so one that tells how far the write got has to
      // be added above or it is overwritten.
      return false;
  }
}

// Compares the raw strings, not the cleaned ones that the report shows.
bool Holds(const ListedMessage& message, const ExpectedSlot& slot) {
  return message.address == slot.recipient && message.text == slot.text;
}

bool IsEmptyMessage(const ListedMessage& message) {
  return message.address.empty() && message.text.empty();
}

}  // namespace

// Used for the slots' results here and for the survey after a stop in UnitRunner::CheckPart, so
// both word a message alike.
std::string MessageText(const ListedMessage& message) {
  return Shown(message.address) + " \"" + Shown(message.text) + "\"";
}

std::vector<ItemResult> UnexpectedEntries(const std::vector<ReadEntry>& read) {
  std::vector<std::pair<int, const ReadEntry*>> extra;
  for (const ReadEntry& entry : read) {
    // An index that is no number becomes 0, which is outside 1 to 100: such an entry is reported
    // even under a known name, and sorts ahead of locations 1 and up.
    const int location = Number(entry.index).value_or(0);
    if (IsNamedEntry(entry.name) && location >= 1 && location <= kWindowReadLast) continue;
    // Points into `read`, which stays unchanged until the items are built.
    extra.emplace_back(location, &entry);
  }
  // Stable, so that entries with the same location keep the order in which they were read.
  std::stable_sort(extra.begin(), extra.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<ItemResult> items;
  for (const auto& [location, entry] : extra) {
    ItemResult item;
    item.item = "location " + Shown(entry->index);
    item.outcome = Outcome::kUnexpected;
    item.kind = ItemKind::kLocation;
    item.number = location;
    item.found = Shown(entry->name) + " \"" + Shown(entry->number) + "\"";
    if (location > kWindowReadLast) item.found += " (beyond location 100)";
    items.push_back(std::move(item));
  }
  return items;
}

std::vector<ItemResult> CompareSlots(const std::array<ExpectedSlot, 6>& expected,
                                     const Listing& listing, const std::vector<ItemResult>& steps,
                                     std::vector<ItemResult>& unexpected) {
  std::vector<ItemResult> items(kSlotCount);
  // Indices of the listing that a slot has claimed. This is kept apart from `settled`, which marks
  // the slots whose result is fixed: a slot settled by its write step can still claim a message.
  std::vector<std::int32_t> accounted;
  auto is_accounted = [&](std::int32_t index) {
    return std::find(accounted.begin(), accounted.end(), index) != accounted.end();
  };
  auto listed_at = [&](std::int32_t index) -> const ListedMessage* {
    const auto it = listing.find(index);
    return it == listing.end() ? nullptr : &it->second;
  };
  std::array<bool, kSlotCount> settled{};
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    ItemResult& item = items[static_cast<std::size_t>(slot - 1)];
    const ExpectedSlot& want = expected[static_cast<std::size_t>(slot - 1)];
    item.item = "slot " + std::to_string(slot);
    item.kind = ItemKind::kSlot;
    item.number = slot;
    item.sent = want.recipient + " \"" + want.text + "\"";
    // `steps` is matched by position, slot 1 first; it is empty when the SIM is only compared, and
    // then every slot is judged by the listing alone.
    if (static_cast<std::size_t>(slot - 1) < steps.size()) {
      const ItemResult& step = steps[static_cast<std::size_t>(slot - 1)];
      item.reason = step.reason;
      if (IsStepOutcome(step.outcome)) {
        item.outcome = step.outcome;
        item.found = step.found;
        settled[static_cast<std::size_t>(slot - 1)] = true;
      }
    }
    // Its own index holds it: done, and that message is the slot's.
    const ListedMessage* own = listed_at(slot);
    const bool empty_slot = want.recipient.empty() && want.text.empty();
    if (own && (Holds(*own, want) || (empty_slot && IsEmptyMessage(*own)))) {
      // Claimed even when the write step has already settled the slot: one that is "not verified"
      // keeps that outcome, yet its message must not turn up as unexpected below.
      accounted.push_back(slot);
      if (!settled[static_cast<std::size_t>(slot - 1)]) {
        item.outcome = empty_slot ? Outcome::kLeftEmpty : Outcome::kDone;
        item.found = MessageText(*own);
        settled[static_cast<std::size_t>(slot - 1)] = true;
      }
    } else if (!own && empty_slot && !settled[static_cast<std::size_t>(slot - 1)]) {
      item.outcome = Outcome::kLeftEmpty;
      settled[static_cast<std::size_t>(slot - 1)] = true;
    }
  }
  // A slot's message at another index: moved, and that message is the slot's.
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    const ExpectedSlot& want = expected[static_cast<std::size_t>(slot - 1)];
    // An empty slot cannot have moved; without this, an empty message at some other index would be
    // claimed for it.
    if (want.recipient.empty() && want.text.empty()) continue;
    if (is_accounted(slot)) continue;
    for (const auto& [index, message] : listing) {
      // A message already claimed cannot serve a second slot. If slots 1 and 2 want the same text
      // and only index 2 holds it, the first pass gave it to slot 2, and slot 1 does not count as
      // moved.
      if (index == slot || is_accounted(index) || !Holds(message, want)) continue;
      accounted.push_back(index);
      ItemResult& item = items[static_cast<std::size_t>(slot - 1)];
      if (!settled[static_cast<std::size_t>(slot - 1)]) {
        item.outcome = Outcome::kMoved;
        item.found = "index " + std::to_string(index) + " instead of " + std::to_string(slot) +
                     "; the next Load SMSs shows it there";
        settled[static_cast<std::size_t>(slot - 1)] = true;
      }
      // One copy is enough; further copies stay unclaimed and are reported as unexpected.
      break;
    }
  }
  // What is left at a slot's own index is another message: the slot differs
  // (or, for an empty slot, holds something unexpected).
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    ItemResult& item = items[static_cast<std::size_t>(slot - 1)];
    if (settled[static_cast<std::size_t>(slot - 1)]) continue;
    const ExpectedSlot& want = expected[static_cast<std::size_t>(slot - 1)];
    const ListedMessage* own = listed_at(slot);
    if (own && !is_accounted(slot)) {
      // Claimed so that the last loop does not report the same message a second time.
      accounted.push_back(slot);
      item.outcome =
          want.recipient.empty() && want.text.empty() ? Outcome::kUnexpected : Outcome::kDiffers;
      item.found = MessageText(*own);
    } else {
      item.outcome = Outcome::kMissing;
    }
  }
  // Also catches an old message at the index of a slot settled otherwise. If slot 2's text is
  // found at index 7 while index 2 holds an old message, slot 2 is "moved" and the old one becomes
  // "message 2".
  for (const auto& [index, message] : listing) {
    if (is_accounted(index)) continue;
    ItemResult item;
    item.item = "message " + std::to_string(index);
    item.outcome = Outcome::kUnexpected;
    item.kind = ItemKind::kSlot;
    item.number = index;
    item.found = MessageText(message);
    unexpected.push_back(std::move(item));
  }
  return items;
}

std::optional<ReadEntry> ParsePhonebookLine(std::string_view line) {
  constexpr std::string_view kHead = "+CPBR:";
  if (line.substr(0, kHead.size()) != kHead) return std::nullopt;
  line.remove_prefix(kHead.size());
  const std::size_t comma = line.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  ReadEntry entry;
  std::string_view index = line.substr(0, comma);
  while (!index.empty() && index.front() == ' ') index.remove_prefix(1);
  while (!index.empty() && index.back() == ' ') index.remove_suffix(1);
  // Turns away the test form's answer as well, whose first field is "(1-250)" rather than a
  // number. The index is kept as text and parsed again by UnexpectedEntries.
  if (!Number(index)) return std::nullopt;
  entry.index = std::string(index);
  line.remove_prefix(comma + 1);
  // "number",type,"name": the number and the name in double quotes.
  auto quoted = [&line](std::string& into) {
    const std::size_t open = line.find('"');
    if (open == std::string_view::npos) return false;
    const std::size_t close = line.find('"', open + 1);
    if (close == std::string_view::npos) return false;
    into = std::string(line.substr(open + 1, close - open - 1));
    line.remove_prefix(close + 1);
    return true;
  };
  if (!quoted(entry.number)) return std::nullopt;
  if (!quoted(entry.name)) return std::nullopt;
  return entry;
}

std::optional<int> PhonebookLocations(std::string_view line) {
  constexpr std::string_view kHead = "+CPBR:";
  if (line.substr(0, kHead.size()) != kHead) return std::nullopt;
  const std::size_t open = line.find('(');
  // When there is no "(", `open` is npos and both searches from there find nothing, so the check
  // below rejects the line.
  const std::size_t dash = line.find('-', open);
  const std::size_t close = line.find(')', open);
  if (open == std::string_view::npos || dash == std::string_view::npos ||
      close == std::string_view::npos || dash > close) {
    return std::nullopt;
  }
  // For "+CPBR: (1-250),40,18" the bracket is at 7, the dash at 9 and the closing bracket at 13,
  // which gives "1" and "250".
  const std::optional<int> first = Number(line.substr(open + 1, dash - open - 1));
  const std::optional<int> last = Number(line.substr(dash + 1, close - dash - 1));
  // A range that does not start at 1 or ends above 10000 is rejected. UnitRunner::CheckBeyond then
  // keeps its count of 0 and reads nothing beyond location 100.
  if (!first || !last || *first != 1 || *last < 1 || *last > 10000) return std::nullopt;
  return last;
}

}  // namespace vardolin::provision
