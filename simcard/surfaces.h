#pragma once
// The controls that the SIM sequences read and fill.
//
// The edits are the only store of the values: these calls read and set the
// real edits, whose change handlers clean every text that is set. Steps and
// slots count from 1, in the order of the named-entry and slot tables.

#include <optional>
#include <string>
#include <string_view>

#include "simcard/sequence_report.h"

namespace vardolin {

// The PHONE page: the 17 entry edits (MASTER1..8, TEST1..8, Credit) and
// the phonebook tree.
class PhonebookSurface {
 public:
  virtual ~PhonebookSurface() = default;
  virtual std::string EntryText(int step) const = 0;  // step 1..17
  virtual void SetEntryText(int step, std::string_view text) = 0;
  virtual void ClearTree() = 0;
  virtual void AppendTreeNode(std::string_view text) = 0;
  // The selected node's text; nothing when no node is selected.
  virtual std::optional<std::string> SelectedNodeText() const = 0;
  virtual void ClearTreeSelection() = 0;
};

// The SMS page: the six slots (recipient and text edits) and the memo SMSs.
class SmsSurface {
 public:
  virtual ~SmsSurface() = default;
  virtual std::string Recipient(int slot) const = 0;  // slot 1..6
  virtual void SetRecipient(int slot, std::string_view text) = 0;
  virtual std::string Text(int slot) const = 0;
  virtual void SetText(int slot, std::string_view text) = 0;
  // The memo's whole text, lines separated by CR LF.
  virtual std::string MemoText() const = 0;
  // Replaces the memo's whole text; the text holds CR LF pairs only.
  virtual void SetMemoText(std::string_view text) = 0;
  // A listing could not be used (the sentence says why): the technician is
  // told; nothing was filled from it.
  virtual void ListingRefused(std::string_view why) = 0;
};

// Where a write or delete sequence shows how far it got and how it ended.
struct SequenceProgress {
  SequenceKind kind = SequenceKind::kSavePhonebook;
  int step = 0;   // 1..steps
  int steps = 0;
  std::string doing;        // "writing MASTER3"
  std::string waiting_for;  // set when the sequence has not moved for a while:
                            // the last command sent, which the unit has not answered
};

// The six device buttons.
enum class Button { kLoadPhonebook, kSavePhonebook, kDeleteEntry, kLoadSms, kSaveSms, kDeleteSms };

// Why a click on a device button started nothing.
enum class IgnoredBecause {
  kNoPort,           // no port was chosen
  kUnitBusy,         // the unit has not answered what it was last asked
  kSequenceRuns,     // a write or delete sequence runs (the same or another)
  kReadRuns,         // a read or listing is still answering
  kNothingSelected,  // Delete PNum. with no entry chosen in the tree
  kNotALocation,     // the chosen node names no location
};

class SequenceSurface {
 public:
  virtual ~SequenceSurface() = default;
  virtual void ShowProgress(const SequenceProgress& progress) = 0;
  // The sequence has ended (read back, or interrupted). Called from inside
  // the handling of a received line: a front end that shows a modal dialog
  // shows it once that handling is over.
  virtual void SequenceEnded(const SequenceReport& report) = 0;
  // A click that started nothing: the front end says why.
  virtual void ClickIgnored(Button, IgnoredBecause) {}
  // The values a running sequence writes or reads take no edits while it
  // runs (the read at its end would overwrite them without a word).
  virtual void LockValues(bool /*entries*/, bool /*sms_slots*/) {}
};

}  // namespace vardolin
