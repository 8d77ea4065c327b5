// The SMS slots: Load SMSs, Save SMSs, Delele SMSs and the answer operations
// of the SMS sequences.

#include <string>

#include "link/line_cuts.h"
#include "platform/str_to_int.h"
#include "platform/translate.h"
#include "simcard/sim_operations.h"

namespace vardolin {

namespace {
bool IsSlot(int n) {
  return n >= 1 && n <= kSlotCount;
}

constexpr int kFirstWriteStep = 7;  // the step number of slot 1's write
}  // namespace

void SimOperations::EmptySlots() {
  for (int slot = 1; slot <= kSlotCount; ++slot) sms_.SetRecipient(slot, "");
  for (int slot = 1; slot <= kSlotCount; ++slot) sms_.SetText(slot, "");
}

// The SMS buttons need a free link and a port. Between Save PBook and the
// purge's OK the link is still free, but the phonebook write owns StepIndex,
// which every SMS sequence also drives: they wait for it to end. The write
// phase of Save SMSs leaves the link free between its commands; another
// sequence started then would mix its answers with the write's, so they
// wait for it too, unless it has stalled (a unit that never gave the prompt
// or its storage answer): then a button ends it. A read or listing that is
// still answering (the link may look free: the "OK" of the message stored
// last comes after the closing list went out) is waited for too, or its
// final "OK" would move the new sequence.
std::optional<IgnoredBecause> SimOperations::WhyNot(Button button) const {
  if (!PortChosen()) return IgnoredBecause::kNoPort;
  if (button == Button::kDeleteEntry) {
    // Delete PNum. does not wait for the link: only for what would mix
    // with it.
    if (WriteSequenceBusy()) return IgnoredBecause::kSequenceRuns;
    if (ReadRuns()) return IgnoredBecause::kReadRuns;
    return std::nullopt;
  }
  if (ReadRuns()) return IgnoredBecause::kReadRuns;
  if (state_.PhonebookWriting || state_.SmsDeleting ||
      (state_.SmsWritePending && !WritePhaseStalled())) {
    return IgnoredBecause::kSequenceRuns;
  }
  if (!state_.DeviceReady) return IgnoredBecause::kUnitBusy;
  return std::nullopt;
}

bool SimOperations::Refused(Button button) {
  const std::optional<IgnoredBecause> why = WhyNot(button);
  if (why) sequences_.ClickIgnored(button, *why);
  return why.has_value();
}

bool SimOperations::WritePhaseStalled() const {
  return state_.SmsWritePending && !state_.SmsDeleting &&
         (!run_ || run_->still_ticks >= kStallTicks);
}

void SimOperations::EndStalledWritePhase(const char* by) {
  if (!state_.SmsWritePending) return;
  state_.SmsWritePending = false;
  state_.SmsPromptAwaited = false;
  state_.SmsStoreAwaited = false;
  AbandonSequence(Fill(Translate("Report", "stopped by %1"), {by}));
  // The write the unit never answered holds nothing up any more: what the
  // button sends goes out at once.
  sender_.GiveUpWaiting();
}

void SimOperations::ButtonLoadSMSClick() {
  if (Refused(Button::kLoadSms)) return;
  EndStalledWritePhase("Load SMSs");
  sms_.SetMemoText("");
  state_.SmsDeleting = false;
  state_.SmsWritePending = false;
  EmptySlots();
  SendListSms(false);
  state_.DeviceReady = false;
}

void SimOperations::ButtonSaveSMSClick() {
  if (Refused(Button::kSaveSms)) return;
  EndStalledWritePhase("Save SMSs");
  sms_.SetMemoText("");
  state_.SmsDeleting = true;
  state_.SmsWritePending = true;
  state_.StepIndex = 1;
  write_limit_ = kSlotCount;
  StartRun(SequenceKind::kSaveSms, kSaveSmsSteps);
  Moved(1, Fill(Translate("Report", "deleting message %1"), {"1"}));
  const std::uint64_t id = sender_.SendDirect(std::string(kDeleteSmsPrefix) + "1");
  run_->deletions[0] = {StepState::kAwaiting, {}, id};
  run_->current = id;
}

void SimOperations::ButtonDeleteSMSClick() {
  if (Refused(Button::kDeleteSms)) return;
  EndStalledWritePhase("Delele SMSs");
  sms_.SetMemoText("");
  state_.SmsDeleting = true;
  state_.SmsWritePending = false;
  EmptySlots();
  state_.StepIndex = 1;
  StartRun(SequenceKind::kDeleteSms, kDeleteSmsSteps);
  Moved(1, Fill(Translate("Report", "deleting message %1"), {"1"}));
  const std::uint64_t id = sender_.SendDirect(std::string(kDeleteSmsPrefix) + "1");
  run_->deletions[0] = {StepState::kAwaiting, {}, id};
  run_->current = id;
  state_.DeviceReady = false;
}

void SimOperations::SmsDeleteStep() {
  ++state_.StepIndex;
  if (state_.StepIndex < 7) {
    if (run_ && IsSlot(state_.StepIndex)) {
      Moved(state_.StepIndex,
            Fill(Translate("Report", "deleting message %1"), {std::to_string(state_.StepIndex)}));
    }
    const std::uint64_t id = sender_.Send(
        Command::kSmsDelete, std::string(kDeleteSmsPrefix) + std::to_string(state_.StepIndex));
    if (run_ && IsSlot(state_.StepIndex)) {
      run_->deletions[state_.StepIndex - 1] = {StepState::kAwaiting, {}, id};
      run_->current = id;
    }
    return;
  }
  state_.SmsDeleting = false;
  state_.StepIndex = 1;
  if (state_.SmsWritePending) {
    WriteSlotsFrom(1, true);
  } else {
    sender_.Sleep(RowOf(Command::kSmsWriteFirst).pause_ms);
    // Delele SMSs ends with a list that shows what is left: a unit that
    // answers "OK" to a deletion it did not make cannot pass for done.
    if (run_ && run_->kind == SequenceKind::kDeleteSms) {
      Moved(kDeleteSmsSteps, Translate("Report", "checking what is left"));
      run_->reading_back = true;
      SendListSms(false);
    }
  }
}

void SimOperations::WriteSlotsFrom(int slot, bool first) {
  if (IsSlot(slot) && slot <= write_limit_) {
    state_.StepIndex = slot;
    std::string recipient = sms_.Recipient(slot);
    if (run_) {
      run_->slot_plan[slot - 1] = {recipient, sms_.Text(slot), StepState::kAwaiting,
                                   {},        std::nullopt,    0};
      Moved(kFirstWriteStep + slot - 1,
            Fill(Translate("Report", "writing slot %1"), {std::to_string(slot)}));
    }
    // A recipient that cannot be sent as one argument goes out as an empty
    // slot does (no recipient, no text): the slot keeps its index, so every
    // later slot is still stored at its own.
    const bool sendable = recipient.empty() || IsSendableNumber(recipient);
    if (!sendable) {
      if (run_) {
        run_->slot_plan[slot - 1].state = StepState::kNotSent;
        run_->slot_plan[slot - 1].reason = "\"" + recipient + "\" is not a phone number";
      }
      recipient.clear();
    }
    const std::uint64_t id = sender_.Send(first ? Command::kSmsWriteFirst : Command::kSmsWriteNext,
                                          std::string(kWriteSmsPrefix) + recipient);
    if (run_) {
      run_->slot_plan[slot - 1].id = id;
      run_->current = id;
    }
    state_.SmsPromptAwaited = true;
    return;
  }
  // The write phase is complete: the list that follows refills the edits
  // and the memo from the SIM. One that stopped short lists for the check
  // and the memo only: the edits of the slots not written stay as typed.
  const bool whole = write_limit_ >= kSlotCount;
  state_.StepIndex = 0;
  state_.SmsWritePending = false;
  if (whole) EmptySlots();
  if (run_) {
    Moved(kSaveSmsSteps, Translate("Report", "reading the messages back"));
    run_->reading_back = true;
  }
  SendListSms(true, whole);
}

// +CMGW: <index>
// The unit stores each message at the lowest free index, and the deletion
// before the write phase freed 1 to 6: the slot written is stored at its
// own index. A unit that stores it elsewhere ends the write phase, so that
// no slot's text goes to another slot's index.
void SimOperations::TakeStoredIndex() {
  std::string& line = state_.RxLine;
  CutThrough(line, ':');
  const std::int32_t stored = StrToInt(Trim(line));
  state_.SmsStoreAwaited = false;
  const int slot = state_.StepIndex;
  if (run_ && IsSlot(slot)) {
    PlannedSlot& planned = run_->slot_plan[slot - 1];
    if (planned.state == StepState::kAwaiting) planned.state = StepState::kAnswered;
    planned.stored_at = stored;
  }
  if (stored != slot) {
    StopWritePhase(slot);
    return;
  }
  WriteSlotsFrom(slot + 1, false);
}

void SimOperations::AnswerTextPrompt() {
  // A prompt counts only while a write waits for it: "> " at the start of a
  // listed text is not the unit asking for one.
  if (!state_.SmsPromptAwaited || !IsSlot(state_.StepIndex)) return;
  state_.SmsPromptAwaited = false;
  PlannedSlot* planned = run_ ? &run_->slot_plan[state_.StepIndex - 1] : nullptr;
  // A slot whose recipient could not be sent goes out empty altogether.
  const std::string text = planned && planned->state == StepState::kNotSent
                               ? std::string()
                               : sms_.Text(state_.StepIndex);
  if (planned) planned->text = text;
  sender_.Send(Command::kPromptReply, text);
  state_.SmsStoreAwaited = true;
}

}  // namespace vardolin
