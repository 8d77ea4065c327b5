/*
 * Turns a unit's collected results into its final verdict and into the words of the report. Judge
 * comes last, once the parts' items are filled in: it asks PartRecord::Clean about each part that
 * was asked for and, if one is not clean, takes the reason from WhatIsWrong. That line is built
 * from ItemText, which itself starts from ResultWord. The NotReached functions supply the items of
 * a part that the run never got to.
 */
#include "provision/unit_record.h"

#include "simcard/sim_operations.h"

namespace vardolin::provision {

std::string_view UnitOutcomeName(UnitOutcome outcome) {
  switch (outcome) {
    case UnitOutcome::kVerified:
      return "verified";
    case UnitOutcome::kFailed:
      return "failed";
    case UnitOutcome::kInterrupted:
      return "interrupted";
  }
  return "";
}

// Does not look at `asked`: a part left out by --only is not reached and so not clean, which is
// why Judge tests `asked` first.
bool PartRecord::Clean() const {
  if (!reached || interrupted || !problems.empty() || !unexpected.empty()) return false;
  for (const ItemResult& item : items) {
    if (!IsGood(item.outcome)) return false;
  }
  return true;
}

// One item per name in the order of kEntryNames. UnitRunner::CheckPart fills in `found` by
// position after a stop, so this order has to match that of CheckPhonebook.
std::vector<ItemResult> NotReachedPhonebook() {
  std::vector<ItemResult> items;
  for (std::string_view name : kEntryNames)
    items.push_back({std::string(name), Outcome::kNotReached, {}, {}, {}});
  return items;
}

// Slot n sits at position n - 1, which UnitRunner::CheckPart relies on when it fills in what a
// survey found.
std::vector<ItemResult> NotReachedSlots() {
  std::vector<ItemResult> items;
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    items.push_back({"slot " + std::to_string(slot), Outcome::kNotReached, {}, {}, {}});
  }
  return items;
}

std::string_view ResultWord(Outcome outcome, bool verify_only) {
  switch (outcome) {
    case Outcome::kDone:
      // The only word that depends on the mode: a run that only compares has written nothing.
      return verify_only ? "matches" : "written";
    case Outcome::kLeftEmpty:
      return "empty";
    case Outcome::kUnchecked:
      return "not verified";
    case Outcome::kRefused:
      return "refused";
    case Outcome::kNotSent:
      return "not sent";
    case Outcome::kDiffers:
      return "differs";
    case Outcome::kMissing:
      return "missing";
    case Outcome::kUnexpected:
      return "unexpected";
    case Outcome::kStillThere:
      return "still there";
    case Outcome::kMoved:
      return "moved";
    case Outcome::kNotReached:
      return "not reached";
    case Outcome::kNoAnswer:
      return "no answer";
    case Outcome::kErased:
      return "erased";
  }
  return "";
}

std::string ItemText(const ItemResult& item, bool verify_only, bool read_after_stop) {
  std::string text(ResultWord(item.outcome, verify_only));
  std::string detail;
  switch (item.outcome) {
    case Outcome::kRefused:
    case Outcome::kNotSent:
      detail = item.reason;
      break;
    case Outcome::kDiffers:
    case Outcome::kUnexpected:
      detail = "the SIM holds " + item.found;
      break;
    case Outcome::kMoved:
      // CompareSlots has already put a whole phrase here, so the result reads "moved: index 7
      // instead of 2; ..." without "the SIM holds".
      detail = item.found;
      break;
    case Outcome::kNotReached:
      // Without a read after the stop nothing is known of the SIM, so the bare "not reached"
      // stands.
      if (read_after_stop) {
        detail = item.found.empty() ? "the SIM holds nothing there" : "the SIM holds " + item.found;
      }
      break;
    default:
      break;
  }
  if (!detail.empty()) text += ": " + detail;
  return text;
}

std::string WhatIsWrong(const UnitRecord& record, bool verify_only, std::size_t most) {
  std::vector<std::string> wrong;
  // The problems of both parts are gathered before any item, so that the limit `most` cuts items
  // before problems.
  for (const PartRecord* part : {&record.phonebook, &record.sms}) {
    if (!part->asked) continue;
    for (const std::string& problem : part->problems) wrong.push_back(problem);
  }
  for (const PartRecord* part : {&record.phonebook, &record.sms}) {
    if (!part->asked) continue;
    for (const ItemResult& item : part->items) {
      if (!IsGood(item.outcome)) wrong.push_back(item.item + " " + ItemText(item, verify_only));
    }
    for (const ItemResult& item : part->unexpected) {
      wrong.push_back(item.item + " " + ItemText(item, verify_only));
    }
  }
  std::string line;
  for (std::size_t i = 0; i < wrong.size() && i < most; ++i) {
    line += (line.empty() ? "" : "; ") + wrong[i];
  }
  // With six findings and `most` at 4, the line holds the first four and ends in "; and 2 more".
  if (wrong.size() > most) line += "; and " + std::to_string(wrong.size() - most) + " more";
  return line;
}

void Judge(UnitRecord& record, bool verify_only) {
  if (record.outcome == UnitOutcome::kInterrupted) return;
  // A new record starts as failed with an empty reason, so that pair means "not judged yet" and
  // goes on to the check below. A failure that carries a reason, as UnitRunner::Fail sets it, is
  // kept.
  if (record.outcome == UnitOutcome::kFailed && !record.reason.empty()) return;
  bool clean = true;
  for (const PartRecord* part : {&record.phonebook, &record.sms}) {
    if (part->asked && !part->Clean()) clean = false;
  }
  record.outcome = clean ? UnitOutcome::kVerified : UnitOutcome::kFailed;
  record.reason = clean ? std::string() : WhatIsWrong(record, verify_only);
}

}  // namespace vardolin::provision
