#include "simcard/sequence_report.h"

#include "simcard/report_wording.h"
#include "simcard/sim_operations.h"

namespace vardolin {

std::string_view SequenceName(SequenceKind kind) {
  switch (kind) {
    case SequenceKind::kSavePhonebook: return "Save PBook";
    case SequenceKind::kDeleteEntry: return "Delete PNum.";
    case SequenceKind::kSaveSms: return "Save SMSs";
    case SequenceKind::kDeleteSms: return "Delele SMSs";
  }
  // Reached only by a value outside the cases above. With no default label, a compiler can warn
  // when a new kind lacks its name.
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
    case Outcome::kErased: return "erased";
  }
  return "";
}

// An outcome that was merely not read back is not good, so a run whose closing read is absent does
// not pass as clean once it has written something.
bool IsGood(Outcome outcome) { return outcome == Outcome::kDone || outcome == Outcome::kLeftEmpty; }

// Problems of the sequence as a whole count as much as bad items. A report with no items, no
// problems and no interruption is clean.
bool SequenceReport::Clean() const {
  if (interrupted || !problems.empty()) return false;
  for (const ItemResult& item : items) {
    if (!IsGood(item.outcome)) return false;
  }
  return true;
}

std::string SequenceReport::Summary() const { return WordReport(*this, DesignNames()).summary; }

std::string SequenceReport::Details() const {
  const ReportWording words = WordReport(*this, DesignNames());
  std::string text;
  for (const std::string& line : words.lines) text += line + "\n";
  return text;
}

std::vector<std::string> SequenceReport::ProblemTexts() const {
  return ProblemTexts(DesignNames());
}

std::vector<std::string> SequenceReport::ProblemTexts(const ReportNames& names) const {
  std::vector<std::string> texts;
  for (const Problem& problem : problems) texts.push_back(WordProblem(problem, kind, names));
  return texts;
}

namespace {
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }
}  // namespace

// ---- Phonebook --------------------------------------------------------------

std::vector<ItemResult> CheckPhonebook(const std::array<PlannedEntry, 17>& plan,
                                       const std::optional<std::vector<ReadEntry>>& read,
                                       bool purged) {
  std::vector<ItemResult> results;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    const PlannedEntry& p = plan[i];
    ItemResult r;
    r.item = std::string(kEntryNames[i]);
    r.kind = ItemKind::kEntry;
    r.number = static_cast<int>(i + 1);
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
      case StepState::kNotReached:
        // After the purge an entry not written again is gone; an empty field
        // lost nothing.
        if (!purged) {
          r.outcome = Outcome::kNotReached;
        } else {
          r.outcome = p.text.empty() ? Outcome::kLeftEmpty : Outcome::kErased;
        }
        break;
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
          // Without a read-back a step still waiting for its answer never
          // got one; an answered one is not verified.
          r.outcome = p.text.empty()                   ? Outcome::kLeftEmpty
                      : p.state == StepState::kAwaiting ? Outcome::kNoAnswer
                                                        : Outcome::kUnchecked;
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
  r.kind = ItemKind::kLocation;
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
                                      const std::optional<Listing>& listing,
                                      const std::array<PlannedDeletion, 6>& deletions) {
  std::vector<ItemResult> results;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    const PlannedSlot& p = plan[i];
    const auto slot = static_cast<std::int32_t>(i + 1);
    ItemResult r;
    r.item = "slot " + std::to_string(slot);
    r.kind = ItemKind::kSlot;
    r.number = slot;
    r.sent = p.recipient + " " + Quoted(p.text);
    r.reason = p.reason;
    switch (p.state) {
      case StepState::kNotReached:
        // Its index was emptied for it, and it was not written again.
        r.outcome = deletions[i].state == StepState::kAnswered ? Outcome::kErased
                                                               : Outcome::kNotReached;
        break;
      case StepState::kRefused: r.outcome = Outcome::kRefused; break;
      case StepState::kNotSent: r.outcome = Outcome::kNotSent; break;
      case StepState::kNoAnswer: r.outcome = Outcome::kNoAnswer; break;
      case StepState::kAwaiting: r.outcome = Outcome::kNoAnswer; break;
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

std::vector<ItemResult> CheckSmsDeletions(const std::array<PlannedDeletion, 6>& plan,
                                          const std::optional<Listing>& listing) {
  std::vector<ItemResult> results;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    const auto index = static_cast<std::int32_t>(i + 1);
    ItemResult r;
    r.item = "message " + std::to_string(index);
    r.kind = ItemKind::kSlot;
    r.number = index;
    r.reason = plan[i].reason;
    if (listing) {
      // Whatever the unit answered, the list that checks the deletion says
      // whether the message is still there.
      const auto listed = listing->find(index);
      if (listed == listing->end()) {
        r.outcome = Outcome::kDone;
      } else {
        r.outcome = Outcome::kStillThere;
        r.found = listed->second.address + " " + Quoted(listed->second.text);
      }
      results.push_back(std::move(r));
      continue;
    }
    switch (plan[i].state) {
      case StepState::kAnswered: r.outcome = Outcome::kDone; break;
      case StepState::kRefused: r.outcome = Outcome::kRefused; break;
      case StepState::kNoAnswer: r.outcome = Outcome::kNoAnswer; break;
      case StepState::kAwaiting: r.outcome = Outcome::kNoAnswer; break;
      case StepState::kNotReached:
      case StepState::kNotSent: r.outcome = Outcome::kNotReached; break;
    }
    results.push_back(std::move(r));
  }
  return results;
}

}  // namespace vardolin
