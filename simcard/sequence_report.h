#pragma once
// What a write or delete sequence did to the SIM, item by item, and the
// read-back checks that find it out.
//
// The checks are pure: what was planned and answered goes in, with what the
// unit read back; the result of each entry or slot comes out. The window
// program and the headless provisioning both use them.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardolin {

enum class SequenceKind { kSavePhonebook, kDeleteEntry, kSaveSms, kDeleteSms };

// The sequence as the window names it: its button's design caption.
std::string_view SequenceName(SequenceKind kind);

// How far one step got before the read-back.
enum class StepState {
  kNotReached,  // the sequence ended before this step
  kAwaiting,    // sent; its answer has not come
  kAnswered,    // the unit answered "OK" (or stored the message)
  kRefused,     // the unit answered with an error result
  kNotSent,     // the value cannot be sent as one argument: not sent
  kNoAnswer,    // sent; the unit never answered it
};

enum class Outcome {
  kDone,        // written and read back as sent; or deleted
  kLeftEmpty,   // an empty field: nothing written and nothing on the SIM
  kUnchecked,   // answered, but the sequence ended before the read-back
  kRefused,     // the unit refused the step (reason: its error result)
  kNotSent,     // not sent (reason: why)
  kDiffers,     // the SIM holds something else (found)
  kMissing,     // not on the SIM after the write
  kUnexpected,  // on the SIM although the field was empty (found)
  kStillThere,  // a deletion left it on the SIM
  kMoved,       // stored and read back, but at another index than its slot
  kNotReached,  // the sequence ended before this step
  kNoAnswer,    // sent, never answered, and not found on the SIM (or not read back)
  kErased,      // not written again after the purge (or the deletion) took what was there
};

std::string_view OutcomeName(Outcome outcome);
// True for the outcomes that leave the SIM as the technician was shown.
bool IsGood(Outcome outcome);

// What an item of a report is, so that the window can name it as it does.
enum class ItemKind {
  kEntry,     // a named phonebook entry; number: its step, 1 to 17
  kSlot,      // an SMS slot; number: 1 to 6 (the message index it is written to)
  kLocation,  // a phonebook location (Delete PNum.); item: the tree node
};

struct ItemResult {
  std::string item;    // "MASTER3", "slot 2", "message 4", "entry 3:MASTER2[112]"
  Outcome outcome = Outcome::kNotReached;
  std::string sent;    // what was written
  std::string found;   // what the SIM holds
  std::string reason;  // the unit's error result, or why nothing was sent
  ItemKind kind = ItemKind::kEntry;
  int number = 0;
  friend bool operator==(const ItemResult&, const ItemResult&) = default;
};

// A problem of the sequence as a whole.
enum class ProblemKind {
  kInterrupted,         // detail: why (see Problem::text for the step)
  kPurgeRefused,        // detail: the unit's result; nothing was written
  kPurgeUnanswered,     // nothing was written
  kDeletionFailed,      // number: the message index; detail: its result, or empty for no answer
  kSlotsNotWritten,     // number: the first slot not written, so that none went off its index
  kReadBackRefused,     // detail: the unit's result
  kReadBackUnanswered,
  kReadBackLooksWrong,  // detail: what looked wrong (a listing)
};

struct Problem {
  ProblemKind kind = ProblemKind::kInterrupted;
  int number = 0;
  std::string detail;
  // Interrupted: the step and how many, and what the sequence was doing.
  int step = 0;
  int steps = 0;
  std::string doing;
  friend bool operator==(const Problem&, const Problem&) = default;
};

struct SequenceReport {
  SequenceKind kind = SequenceKind::kSavePhonebook;
  std::vector<ItemResult> items;
  // Problems of the sequence as a whole: a refused purge or read-back, an
  // interruption.
  std::vector<Problem> problems;
  bool interrupted = false;

  // Nothing refused, differing, missing or unchecked.
  bool Clean() const;
  // One line for the status bar, in English with the design names (the
  // window words it with its own: simcard/report_wording.h).
  std::string Summary() const;
  // The whole report, one line each, the same way.
  std::string Details() const;
  // Each problem as one line, the same way (or with `names`:
  // simcard/report_wording.h).
  std::vector<std::string> ProblemTexts() const;
  std::vector<std::string> ProblemTexts(const struct ReportNames& names) const;
};

// ---- Phonebook --------------------------------------------------------------

// One step of Save PBook: the field's text as it stood when the step went
// out, and how far the step got.
struct PlannedEntry {
  std::string text;
  StepState state = StepState::kNotReached;
  std::string reason;    // the unit's error result, or why it was not sent
  std::uint64_t id = 0;  // the command that wrote it (link/awaited_commands.h)
};

// One "+CPBR" line as the closing read returned it.
struct ReadEntry {
  std::string index;  // as the unit sent it, trimmed
  std::string number;
  std::string name;
  friend bool operator==(const ReadEntry&, const ReadEntry&) = default;
};

// The 17 entries against the closing read (nullopt: no read-back).
// `purged`: the phonebook was purged, so an entry not written again is gone.
std::vector<ItemResult> CheckPhonebook(const std::array<PlannedEntry, 17>& plan,
                                       const std::optional<std::vector<ReadEntry>>& read,
                                       bool purged = false);

// Delete PNum.: the deleted location against the closing read.
ItemResult CheckDeletedEntry(const std::string& index, const std::string& node_text,
                             StepState state, const std::string& reason,
                             const std::optional<std::vector<ReadEntry>>& read);

// ---- SMS --------------------------------------------------------------------

// One slot of Save SMSs.
struct PlannedSlot {
  std::string recipient;
  std::string text;
  StepState state = StepState::kNotReached;
  std::string reason;
  std::optional<std::int32_t> stored_at;  // the index the unit stored it at
  std::uint64_t id = 0;                   // its "AT+CMGW=" command
};

// One message of the closing list.
struct ListedMessage {
  std::string address;
  std::string text;  // its lines joined by CR LF
  friend bool operator==(const ListedMessage&, const ListedMessage&) = default;
};
using Listing = std::map<std::int32_t, ListedMessage>;

// The deletion of message indices 1 to 6, from their answers.
struct PlannedDeletion {
  StepState state = StepState::kNotReached;
  std::string reason;
  std::uint64_t id = 0;  // its "AT+CMGD=" command
};

// The six slots against the closing list (nullopt: no read-back). A text
// belongs to the slot whose text was sent, whatever index it was stored at.
// `deletions`: a slot not written after its index was emptied is gone.
std::vector<ItemResult> CheckSmsSlots(const std::array<PlannedSlot, 6>& plan,
                                      const std::optional<Listing>& listing,
                                      const std::array<PlannedDeletion, 6>& deletions = {});

// Delele SMSs: each index from its answer, and from the list that checks
// it (nullopt: no check).
std::vector<ItemResult> CheckSmsDeletions(const std::array<PlannedDeletion, 6>& plan,
                                          const std::optional<Listing>& listing = std::nullopt);

}  // namespace vardolin
