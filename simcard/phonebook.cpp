// The SIM phonebook: Load PBook, Save PBook, Delete PNum. and the answer
// operations of the phonebook sequences.

#include <string>

#include "link/line_cuts.h"
#include "platform/str_to_int.h"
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

void SimOperations::LoadPHONEClick() {
  if (!PortChosen()) return;
  // Cleared before the busy test: a click while the link is busy stops a
  // running write sequence even though no load starts.
  state_.PhonebookWriting = false;
  if (!state_.DeviceReady) return;
  EmptyEntries();
  sender_.SendDirect(kReadPhonebook);
  phonebook_.ClearTree();
  state_.CentreQueried = false;  // the read's "OK" asks for the SMS centre again
  state_.DeviceReady = false;
}

void SimOperations::SavePhoneClick() {
  if (!state_.DeviceReady || !PortChosen()) return;
  // StepIndex counts the steps of one sequence at a time: while an SMS
  // deletion or write phase owns it, a phonebook write would move both
  // sequences to the wrong entries and slots.
  if (state_.SmsDeleting || state_.SmsWritePending) return;
  state_.PhonebookWriting = true;
  state_.StepIndex = 0;
  // Every entry then goes to the first free location, so the write relies on
  // the purge having emptied the phonebook.
  sender_.SendDirect(kPurgePhonebook);
}

void SimOperations::ButtonDeletePhoneClick() {
  // While the write sequence runs, the tree still shows the indices read
  // before the purge; deleting by one of them could remove an entry that was
  // just written. The deletion is refused until the sequence has ended.
  if (state_.PhonebookWriting) return;
  const std::optional<std::string> node = phonebook_.SelectedNodeText();
  if (!node || !PortChosen()) return;
  const std::string index = Trim(CopyBefore(*node, ':'));
  // The node text comes from the unit: only a plain location number may go
  // into the command, never text that could end it and append another.
  if (!IsDecimalIndex(index)) return;
  sender_.SendDirect(std::string(kDeleteEntryPrefix) + index);
  sender_.Sleep(kDeleteToReadPauseMs);
  EmptyEntries();
  phonebook_.ClearTree();
  state_.DeviceReady = false;
  state_.PhonebookDeletePending = true;
  sender_.SendDirect(kReadPhonebook);
}

void SimOperations::EntryClick() { phonebook_.ClearTreeSelection(); }

void SimOperations::TakePhonebookEntry() {
  std::string& line = state_.RxLine;
  CutThrough(line, ':');
  const std::string index = Trim(CopyBefore(line, ','));
  CutThrough(line, '"');
  const std::string number = CopyBefore(line, '"');
  CutThrough(line, ',');
  CutThrough(line, '"');
  const std::string name = CopyBefore(line, '"');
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
    const std::string text = phonebook_.EntryText(state_.StepIndex);
    if (text.empty()) {
      // Keeps one command per step, so the 17 steps stay in step with the
      // unit's answers.
      sender_.Send(Command::kEntrySkip, kNoOperation);
    } else {
      sender_.Send(Command::kEntryWrite, std::string(kWriteEntryPrefix) + text + ",,\"" +
                                             std::string(kEntryNames[state_.StepIndex - 1]) +
                                             "\"");
    }
    return;
  }
  state_.PhonebookWriting = false;
  sender_.Sleep(kWriteStepPauseMs);
  sender_.Send(Command::kReadAfterWrite, kReadPhonebook);
  phonebook_.ClearTree();
}

}  // namespace vardolin
