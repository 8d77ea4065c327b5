// The SIM phonebook: Load PBook, Save PBook, Delete PNum. and the answer
// operations of the phonebook sequences.

#include <string>

#include "link/line_cuts.h"
#include "platform/str_to_int.h"
#include "platform/translate.h"
#include "simcard/sim_operations.h"

namespace vardolin {

namespace {
constexpr int kDeleteToReadPauseMs = 200;
constexpr int kWriteStepPauseMs = 200;  // before every write step, the closing one too

bool IsDecimalIndex(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}
}  // namespace

void SimOperations::EmptyEntries() {
  for (int step = 1; step <= kEntryCount; ++step) phonebook_.SetEntryText(step, "");
}

void SimOperations::SendReadPhonebook(bool closing_read) {
  const std::uint64_t id = closing_read ? sender_.Send(Command::kReadAfterWrite, kReadPhonebook)
                                        : sender_.SendDirect(kReadPhonebook);
  if (run_ && run_->reading_back) {
    run_->read_back = {{}, id != 0 ? StepState::kAwaiting : StepState::kNotReached, {}, id};
    run_->current = id;
  }
  // Its "+CPBR" lines count from now until its final result.
  state_.PhonebookReading = true;
  last_read_.clear();
}

void SimOperations::LoadPHONEClick() {
  if (!PortChosen()) {
    sequences_.ClickIgnored(Button::kLoadPhonebook, IgnoredBecause::kNoPort);
    return;
  }
  // Cleared before the busy test: a click while the link is busy stops a
  // running write sequence even though no load starts.
  if (state_.PhonebookWriting) {
    state_.PhonebookWriting = false;
    AbandonSequence(Fill(Translate("Report", "stopped by %1"), {"Load PBook"}));
  }
  // The SMS write phase leaves the link free between its commands; a read
  // started in between would mix its answers with the write's. A write
  // phase that has stalled is ended instead.
  if (Refused(Button::kLoadPhonebook)) return;
  EndStalledWritePhase("Load PBook");
  EmptyEntries();
  SendReadPhonebook(false);
  phonebook_.ClearTree();
  state_.CentreQueried = false;  // the read's "OK" asks for the SMS centre again
  state_.DeviceReady = false;
}

void SimOperations::SavePhoneClick() {
  // StepIndex counts the steps of one sequence at a time: while an SMS
  // deletion or write phase owns it, a phonebook write would move both
  // sequences to the wrong entries and slots. A write phase that has
  // stalled is ended instead, with its report. A second click while the
  // save runs starts nothing (it would purge what the first has written).
  if (Refused(Button::kSavePhonebook)) return;
  EndStalledWritePhase("Save PBook");
  state_.PhonebookWriting = true;
  state_.StepIndex = 0;
  StartRun(SequenceKind::kSavePhonebook, kSavePhonebookSteps);
  // What each entry is to become: the edits take no input while the
  // sequence runs, so this is also what each step will send.
  for (int step = 1; step <= kEntryCount; ++step) {
    run_->entries[step - 1].text = phonebook_.EntryText(step);
  }
  Moved(1, Translate("Report", "purging the SIM phonebook"));
  // Every entry then goes to the first free location, so the write relies on
  // the purge having emptied the phonebook.
  const std::uint64_t id = sender_.SendDirect(kPurgePhonebook);
  run_->purge = {{}, StepState::kAwaiting, {}, id};
  run_->current = id;
}

void SimOperations::ButtonDeletePhoneClick() {
  // While the write sequence runs, the tree still shows the indices read
  // before the purge; deleting by one of them could remove an entry that was
  // just written. The deletion is refused until the sequence has ended, and
  // so it is while any other write or delete sequence runs.
  if (Refused(Button::kDeleteEntry)) return;
  const std::optional<std::string> node = phonebook_.SelectedNodeText();
  if (!node) {
    sequences_.ClickIgnored(Button::kDeleteEntry, IgnoredBecause::kNothingSelected);
    return;
  }
  const std::string index = Trim(CopyBefore(*node, ':'));
  // The node text comes from the unit: only a plain location number may go
  // into the command, never text that could end it and append another.
  if (!IsDecimalIndex(index)) {
    sequences_.ClickIgnored(Button::kDeleteEntry, IgnoredBecause::kNotALocation);
    return;
  }
  StartRun(SequenceKind::kDeleteEntry, kDeleteEntrySteps);
  run_->target_index = index;
  run_->target_node = *node;
  Moved(1, Fill(Translate("Report", "deleting entry %1"), {*node}));
  const std::uint64_t id = sender_.SendDirect(std::string(kDeleteEntryPrefix) + index);
  run_->target = {{}, StepState::kAwaiting, {}, id};
  sender_.Sleep(kDeleteToReadPauseMs);
  EmptyEntries();
  phonebook_.ClearTree();
  state_.DeviceReady = false;
  state_.PhonebookDeletePending = true;
  Moved(2, Translate("Report", "reading the phonebook back"));
  run_->reading_back = true;
  SendReadPhonebook(false);
}

void SimOperations::EntryClick() {
  phonebook_.ClearTreeSelection();
}

// +CPBR: <index>,"<number>",<type>,"<name>"
// Cut in place at the first occurrence of each separator; a missing one
// counts as position 0 (nothing removed, nothing copied).
void SimOperations::TakePhonebookEntry() {
  std::string& line = state_.RxLine;
  CutThrough(line, ':');
  const std::string index = Trim(CopyBefore(line, ','));
  CutThrough(line, '"');
  std::string number = CopyBefore(line, '"');
  CutThrough(line, ',');
  // Type 145 says the number is international (3GPP TS 27.007); some
  // modules then leave out its "+", which the field and the next write
  // must keep, or the number would be dialled as a national one.
  if (Trim(CopyBefore(line, ',')) == "145" && !number.empty() && number.front() != '+') {
    number.insert(number.begin(), '+');
  }
  CutThrough(line, '"');
  const std::string name = CopyBefore(line, '"');
  if (last_read_.size() < kMaxReadLines) last_read_.push_back({index, number, name});
  if (name != "IO") phonebook_.AppendTreeNode(index + ":" + name + "[" + number + "]");
  for (int step = 1; step <= kEntryCount; ++step) {
    if (name == kEntryNames[step - 1]) {
      StrToInt(index);  // the value is not kept; a bad index fails here
      phonebook_.SetEntryText(step, number);
      return;
    }
  }
}

void SimOperations::PhonebookWriteStep() {
  state_.DeviceReady = false;
  ++state_.StepIndex;
  if (state_.StepIndex >= 1 && state_.StepIndex <= kEntryCount) {
    const int step = state_.StepIndex;
    const std::string text = phonebook_.EntryText(step);
    const std::string_view name = kEntryNames[step - 1];
    PlannedEntry* planned = run_ ? &run_->entries[step - 1] : nullptr;
    if (planned) {
      *planned = {text, StepState::kAwaiting, {}, 0};
      Moved(step + 1, Fill(Translate("Report", "writing %1"), {name}));
    }
    std::uint64_t id = 0;
    if (text.empty()) {
      // Keeps one command per step, so the 17 steps stay in step with the
      // unit's answers.
      id = sender_.Send(Command::kEntrySkip, kNoOperation);
    } else if (!IsSendableNumber(text)) {
      // A value that would break the command (a lone quote, comma or
      // semicolon): "AT" keeps the step, the value is reported as not sent.
      if (planned) {
        planned->state = StepState::kNotSent;
        planned->reason = "\"" + text + "\" is not a phone number";
      }
      id = sender_.Send(Command::kEntrySkip, kNoOperation);
    } else {
      id = sender_.Send(Command::kEntryWrite,
                        std::string(kWriteEntryPrefix) + text + ",,\"" + std::string(name) + "\"");
    }
    if (planned) {
      planned->id = id;
      run_->current = id;
    }
    return;
  }
  state_.PhonebookWriting = false;
  sender_.Sleep(kWriteStepPauseMs);
  if (run_) {
    Moved(kSavePhonebookSteps, Translate("Report", "reading the phonebook back"));
    run_->reading_back = true;
  }
  SendReadPhonebook(true);
  phonebook_.ClearTree();
}

void SimOperations::PhonebookReadEnded() {
  if (run_ && run_->reading_back &&
      (run_->kind == SequenceKind::kSavePhonebook || run_->kind == SequenceKind::kDeleteEntry)) {
    FinishRun();
  }
}

}  // namespace vardolin
