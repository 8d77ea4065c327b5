#include "simcard/sequence_report.h"

#include "simcard/sim_operations.h"

namespace vardolin {

std::string_view SequenceName(SequenceKind kind) {
  switch (kind) {
    case SequenceKind::kSavePhonebook: return "Save PBook";
    case SequenceKind::kDeleteEntry: return "Delete PNum.";
    case SequenceKind::kSaveSms: return "Save SMSs";
    case SequenceKind::kDeleteSms: return "Delele SMSs";
  }
  return "";
}

std::string_view OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kDone: return "done";
    case Outcome::kLeftEmpty: return "empty";
    case Outcome::kUnchecked: return "not read back";
    case Outcome::kRefused: return "refused";
    case Outcome::kNotSent: return "not sent";
    case Outcome::kDiffers: return "differs";
    case Outcome::kMissing: return "missing";
    case Outcome::kUnexpected: return "unexpected";
    case Outcome::kStillThere: return "still on the SIM";
    case Outcome::kMoved: return "stored at another index";
    case Outcome::kNotReached: return "not reached";
    case Outcome::kNoAnswer: return "no answer";
  }
  return "";
}

bool IsGood(Outcome outcome) { return outcome == Outcome::kDone || outcome == Outcome::kLeftEmpty; }

bool SequenceReport::Clean() const {
  if (interrupted || !problems.empty()) return false;
  for (const ItemResult& item : items) {
    if (!IsGood(item.outcome)) return false;
  }
  return true;
}

namespace {

int CountBad(const std::vector<ItemResult>& items) {
  int bad = 0;
  for (const ItemResult& item : items) bad += IsGood(item.outcome) ? 0 : 1;
  return bad;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// One item as a line of the report: what it is, what happened, and why.
std::string DescribeItem(const ItemResult& item) {
  std::string line = item.item + ": ";
  switch (item.outcome) {
    case Outcome::kDone:
      line += item.sent.empty() ? "done" : "written and read back (" + Quoted(item.sent) + ")";
      break;
    case Outcome::kLeftEmpty: line += "empty, nothing written"; break;
    case Outcome::kUnchecked:
      line += "answered by the unit, not read back (" + Quoted(item.sent) + ")";
      break;
    case Outcome::kRefused: line += "refused by the unit: " + item.reason; break;
    case Outcome::kNotSent: line += "not sent: " + item.reason; break;
    case Outcome::kDiffers:
      line += "the SIM holds " + item.found + " instead of " + Quoted(item.sent);
      break;
    case Outcome::kMissing: line += Quoted(item.sent) + " is not on the SIM"; break;
    case Outcome::kUnexpected:
      line += "the field is empty but the SIM holds " + item.found;
      break;
    case Outcome::kStillThere:
      line += "still on the SIM";
      if (!item.reason.empty()) line += " (the unit answered " + item.reason + ")";
      break;
    case Outcome::kMoved: line += "stored at " + item.found; break;
    case Outcome::kNotReached: line += "not reached, nothing sent"; break;
    case Outcome::kNoAnswer:
      line += "sent, no answer from the unit";
      if (!item.sent.empty()) line += " (" + Quoted(item.sent) + ")";
      break;
  }
  return line;
}

}  // namespace

std::string SequenceReport::Summary() const {
  const std::string name(SequenceName(kind));
  if (interrupted) return name + ": interrupted; see the report.";
  const int bad = CountBad(items);
  if (Clean()) {
    switch (kind) {
      case SequenceKind::kSavePhonebook:
        return name + ": all " + std::to_string(items.size()) + " entries read back as written.";
      case SequenceKind::kDeleteEntry: return name + ": the entry is gone from the SIM.";
      case SequenceKind::kSaveSms:
        return name + ": all " + std::to_string(items.size()) + " messages read back as written.";
      case SequenceKind::kDeleteSms: return name + ": messages 1 to 6 deleted.";
    }
  }
  if (bad == 0) return name + ": " + problems.front();
  return name + ": " + std::to_string(bad) + (bad == 1 ? " item" : " items") +
         " not as shown; see the report.";
}

std::string SequenceReport::Details() const {
  std::string text;
  for (const std::string& problem : problems) text += problem + "\n";
  for (const ItemResult& item : items) {
    if (!IsGood(item.outcome)) text += DescribeItem(item) + "\n";
  }
  return text;
}

// ---- Phonebook --------------------------------------------------------------

std::vector<ItemResult> CheckPhonebook(const std::array<PlannedEntry, 17>& plan,
                                       const std::optional<std::vector<ReadEntry>>& read) {
  std::vector<ItemResult> results;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    const PlannedEntry& p = plan[i];
    ItemResult r;
    r.item = std::string(kEntryNames[i]);
    r.sent = p.text;
    r.reason = p.reason;
    // What the SIM holds under this name, in the order read.
    std::vector<std::string> held;
    if (read) {
      for (const ReadEntry& e : *read) {
        if (e.name == kEntryNames[i]) held.push_back(e.number);
      }
    }
    std::string found;
    for (const std::string& number : held) found += (found.empty() ? "" : ", ") + Quoted(number);
    r.found = found;

    switch (p.state) {
      case StepState::kNotReached: r.outcome = Outcome::kNotReached; break;
      case StepState::kRefused: r.outcome = Outcome::kRefused; break;
      case StepState::kNotSent: r.outcome = Outcome::kNotSent; break;
      case StepState::kNoAnswer:
        // The unit may have written it before the answer was lost: what the
        // read-back finds decides.
        if (read && held.size() == 1 && held.front() == p.text) {
          r.outcome = Outcome::kDone;
        } else if (read && p.text.empty() && held.empty()) {
          r.outcome = Outcome::kLeftEmpty;
        } else {
          r.outcome = Outcome::kNoAnswer;
        }
        break;
      case StepState::kAwaiting:
      case StepState::kAnswered:
        if (!read) {
          r.outcome = p.text.empty() ? Outcome::kLeftEmpty : Outcome::kUnchecked;
        } else if (p.text.empty()) {
          r.outcome = held.empty() ? Outcome::kLeftEmpty : Outcome::kUnexpected;
        } else if (held.empty()) {
          r.outcome = Outcome::kMissing;
        } else {
          r.outcome = held.size() == 1 && held.front() == p.text ? Outcome::kDone
                                                                  : Outcome::kDiffers;
        }
        break;
    }
    results.push_back(std::move(r));
  }
  return results;
}

ItemResult CheckDeletedEntry(const std::string& index, const std::string& node_text,
                             StepState state, const std::string& reason,
                             const std::optional<std::vector<ReadEntry>>& read) {
  ItemResult r;
  r.item = "entry " + node_text;
  r.reason = reason;
  bool still_there = false;
  if (read) {
    for (const ReadEntry& e : *read) still_there = still_there || e.index == index;
  }
  if (state == StepState::kRefused) {
    r.outcome = Outcome::kRefused;
  } else if (state == StepState::kNoAnswer && (!read || still_there)) {
    r.outcome = Outcome::kNoAnswer;
  } else if (!read) {
    r.outcome = state == StepState::kNotReached ? Outcome::kNotReached : Outcome::kUnchecked;
  } else {
    r.outcome = still_there ? Outcome::kStillThere : Outcome::kDone;
  }
  return r;
}

// ---- SMS --------------------------------------------------------------------

std::vector<ItemResult> CheckSmsSlots(const std::array<PlannedSlot, 6>& plan,
                                      const std::optional<Listing>& listing) {
  std::vector<ItemResult> results;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    const PlannedSlot& p = plan[i];
    const auto slot = static_cast<std::int32_t>(i + 1);
    ItemResult r;
    r.item = "slot " + std::to_string(slot);
    r.sent = p.recipient + " " + Quoted(p.text);
    r.reason = p.reason;
    switch (p.state) {
      case StepState::kNotReached: r.outcome = Outcome::kNotReached; break;
      case StepState::kRefused: r.outcome = Outcome::kRefused; break;
      case StepState::kNotSent: r.outcome = Outcome::kNotSent; break;
      case StepState::kNoAnswer: r.outcome = Outcome::kNoAnswer; break;
      case StepState::kAwaiting: r.outcome = Outcome::kUnchecked; break;
      case StepState::kAnswered: {
        if (!listing || !p.stored_at) {
          r.outcome = Outcome::kUnchecked;
          break;
        }
        const auto it = listing->find(*p.stored_at);
        if (it == listing->end()) {
          r.outcome = Outcome::kMissing;
          break;
        }
        r.found = it->second.address + " " + Quoted(it->second.text);
        if (it->second.address != p.recipient || it->second.text != p.text) {
          r.outcome = Outcome::kDiffers;
        } else if (*p.stored_at != slot) {
          r.outcome = Outcome::kMoved;
          r.found = "index " + std::to_string(*p.stored_at) + " instead of " +
                    std::to_string(slot) + "; the next Load SMSs shows it there";
        } else {
          r.outcome = Outcome::kDone;
        }
        break;
      }
    }
    results.push_back(std::move(r));
  }
  return results;
}

std::vector<ItemResult> CheckSmsDeletions(const std::array<PlannedDeletion, 6>& plan) {
  std::vector<ItemResult> results;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    ItemResult r;
    r.item = "message " + std::to_string(i + 1);
    r.reason = plan[i].reason;
    switch (plan[i].state) {
      case StepState::kAnswered: r.outcome = Outcome::kDone; break;
      case StepState::kRefused: r.outcome = Outcome::kRefused; break;
      case StepState::kNoAnswer: r.outcome = Outcome::kNoAnswer; break;
      case StepState::kAwaiting: r.outcome = Outcome::kUnchecked; break;
      case StepState::kNotReached:
      case StepState::kNotSent: r.outcome = Outcome::kNotReached; break;
    }
    results.push_back(std::move(r));
  }
  return results;
}

}  // namespace vardolin
