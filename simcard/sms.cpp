// The SMS slots: Load SMSs, Save SMSs, Delele SMSs and the answer operations
// of the SMS sequences.

#include <string>

#include "link/line_cuts.h"
#include "platform/str_to_int.h"
#include "simcard/sim_operations.h"

namespace vardolin {

namespace {
bool IsSlot(int n) { return n >= 1 && n <= kSlotCount; }

constexpr int kSaveSmsSteps = 13;    // six deletions, six writes, the closing list
constexpr int kDeleteSmsSteps = 6;   // six deletions
constexpr int kFirstWriteStep = 7;   // the step number of slot 1's write
constexpr std::size_t kMaxListedText = 4096;  // what is kept of a listed text

// The memo turns every lone CR or LF into a CR LF pair when it is written.
std::string NormaliseLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}
}  // namespace

void SimOperations::EmptySlots() {
  for (int slot = 1; slot <= kSlotCount; ++slot) sms_.SetRecipient(slot, "");
  for (int slot = 1; slot <= kSlotCount; ++slot) sms_.SetText(slot, "");
}

void SimOperations::AppendToMemo(std::string_view text) {
  sms_.SetMemoText(NormaliseLineBreaks(sms_.MemoText() + std::string(text)));
}

void SimOperations::SendListSms(bool closing_list) {
  if (closing_list) {
    sender_.Send(Command::kListAfterWrite, kListSms);
  } else {
    sender_.SendDirect(kListSms);
  }
  // Its headers and texts count from now until its final "OK".
  state_.SmsListing = true;
  last_listing_.clear();
  listing_index_.reset();
  state_.SmsTextExpected = false;
  state_.SmsTextContinues = false;
  state_.LastListedIndex.reset();
}

// The SMS buttons need a free link and a port. Between Save PBook and the
// purge's OK the link is still free, but the phonebook write owns StepIndex,
// which every SMS sequence also drives: they wait for it to end. The write
// phase of Save SMSs leaves the link free between its commands; another
// sequence started then would mix its answers with the write's, so they
// wait for it too, unless it has stalled (a unit that never gave the prompt
// or its storage answer): then a button ends it.
bool SimOperations::SmsSequenceMayStart() const {
  return state_.DeviceReady && PortChosen() && !state_.PhonebookWriting &&
         (!state_.SmsWritePending || WritePhaseStalled());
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
  AbandonSequence(std::string("stopped by ") + by);
}

void SimOperations::ButtonLoadSMSClick() {
  if (!SmsSequenceMayStart()) return;
  EndStalledWritePhase("Load SMSs");
  sms_.SetMemoText("");
  state_.SmsDeleting = false;
  state_.SmsWritePending = false;
  EmptySlots();
  SendListSms(false);
  state_.DeviceReady = false;
}

void SimOperations::ButtonSaveSMSClick() {
  if (!SmsSequenceMayStart()) return;
  EndStalledWritePhase("Save SMSs");
  sms_.SetMemoText("");
  state_.SmsDeleting = true;
  state_.SmsWritePending = true;
  state_.StepIndex = 1;
  StartRun(SequenceKind::kSaveSms, kSaveSmsSteps);
  Moved(1, "deleting message 1");
  sender_.SendDirect(std::string(kDeleteSmsPrefix) + "1");
  run_->deletions[0].state = StepState::kAwaiting;
}

void SimOperations::ButtonDeleteSMSClick() {
  if (!SmsSequenceMayStart()) return;
  EndStalledWritePhase("Delele SMSs");
  sms_.SetMemoText("");
  state_.SmsDeleting = true;
  state_.SmsWritePending = false;
  EmptySlots();
  state_.StepIndex = 1;
  StartRun(SequenceKind::kDeleteSms, kDeleteSmsSteps);
  Moved(1, "deleting message 1");
  sender_.SendDirect(std::string(kDeleteSmsPrefix) + "1");
  run_->deletions[0].state = StepState::kAwaiting;
  state_.DeviceReady = false;
}

void SimOperations::SmsDeleteStep() {
  ++state_.StepIndex;
  if (state_.StepIndex < 7) {
    if (run_ && IsSlot(state_.StepIndex)) {
      Moved(state_.StepIndex, "deleting message " + std::to_string(state_.StepIndex));
      run_->deletions[state_.StepIndex - 1].state = StepState::kAwaiting;
    }
    sender_.Send(Command::kSmsDelete, std::string(kDeleteSmsPrefix) +
                                          std::to_string(state_.StepIndex));
    return;
  }
  state_.SmsDeleting = false;
  state_.StepIndex = 1;
  if (state_.SmsWritePending) {
    WriteSlotsFrom(1, true);
  } else {
    sender_.Sleep(RowOf(Command::kSmsWriteFirst).pause_ms);
    // Delele SMSs ends here: each index's own answer tells whether it went.
    if (run_ && run_->kind == SequenceKind::kDeleteSms) FinishRun();
  }
}

void SimOperations::WriteSlotsFrom(int slot, bool first) {
  // A recipient that cannot be sent as one argument is not sent at all: its
  // slot is reported and the next slot follows at once.
  while (IsSlot(slot)) {
    const std::string recipient = sms_.Recipient(slot);
    if (recipient.empty() || IsSendableNumber(recipient)) break;
    if (run_) {
      run_->slot_plan[slot - 1] = {recipient, sms_.Text(slot), StepState::kNotSent,
                               "\"" + recipient + "\" is not a phone number", std::nullopt};
    }
    ++slot;
  }
  if (IsSlot(slot)) {
    state_.StepIndex = slot;
    const std::string recipient = sms_.Recipient(slot);
    if (run_) {
      run_->slot_plan[slot - 1] = {recipient, sms_.Text(slot), StepState::kAwaiting, {}, std::nullopt};
      Moved(kFirstWriteStep + slot - 1, "writing slot " + std::to_string(slot));
    }
    sender_.Send(first ? Command::kSmsWriteFirst : Command::kSmsWriteNext,
                 std::string(kWriteSmsPrefix) + recipient);
    state_.SmsPromptAwaited = true;
    return;
  }
  // The write phase is complete: the list that follows refills the edits
  // and the memo from the SIM.
  state_.StepIndex = 0;
  state_.SmsWritePending = false;
  EmptySlots();
  if (run_) {
    Moved(kSaveSmsSteps, "reading the messages back");
    run_->reading_back = true;
  }
  SendListSms(true);
}

// +CMGW: <index>
// The text just written belongs to the slot whose text was sent, wherever
// the unit stored it; the next slot is always the one after it.
void SimOperations::TakeStoredIndex() {
  std::string& line = state_.RxLine;
  CutThrough(line, ':');
  const std::int32_t stored = StrToInt(Trim(line));
  state_.SmsStoreAwaited = false;
  const int slot = state_.StepIndex;
  if (run_ && IsSlot(slot)) {
    run_->slot_plan[slot - 1].state = StepState::kAnswered;
    run_->slot_plan[slot - 1].stored_at = stored;
  }
  WriteSlotsFrom(slot + 1, false);
}

// +CMGL: <index>,"<status>","<address>",...
// The memo takes the header behind its first colon; slots 1 to 6 take the
// address.
void SimOperations::TakeSmsHeader() {
  std::string& line = state_.RxLine;
  CutThrough(line, ':');
  AppendToMemo(line);
  const int index = StrToInt(Trim(CopyBefore(line, ',')));
  state_.LastListedIndex = index;
  // A listing still answering when a write or delete sequence started must
  // not move that sequence's step; its texts go by the listed index.
  if (!StepIndexOwned()) state_.StepIndex = index;
  CutThrough(line, '"');
  CutThrough(line, ',');
  CutThrough(line, '"');
  const std::string address = CopyBefore(line, '"');
  if (IsSlot(index)) sms_.SetRecipient(index, address);
  if (last_listing_.size() < kMaxReadLines || last_listing_.count(index) != 0) {
    last_listing_[index] = {address, ""};
    listing_index_ = index;
  } else {
    listing_index_.reset();
  }
  state_.SmsTextExpected = true;
  state_.SmsTextContinues = false;
}

void SimOperations::TakeSmsText() {
  state_.SmsTextExpected = false;
  state_.SmsTextContinues = true;
  const std::string& line = state_.RxLine;
  if (line.empty()) return;
  AppendToMemo("\"" + line + "\"\r");
  if (state_.LastListedIndex && IsSlot(*state_.LastListedIndex)) {
    sms_.SetText(*state_.LastListedIndex, line);
  }
  if (listing_index_) last_listing_[*listing_index_].text = line;
}

// A text of several lines: the memo shows each; the slot's edit keeps the
// first.
void SimOperations::TakeSmsTextMore() {
  const std::string& line = state_.RxLine;
  if (line.empty()) return;
  AppendToMemo("\"" + line + "\"\r");
  // Kept to the length an SMS text may have, whatever the unit sends.
  if (listing_index_ && last_listing_[*listing_index_].text.size() < kMaxListedText) {
    last_listing_[*listing_index_].text += "\r\n" + line;
  }
}

void SimOperations::AnswerTextPrompt() {
  // A prompt counts only while a write waits for it: "> " at the start of a
  // listed text is not the unit asking for one.
  if (!state_.SmsPromptAwaited || !IsSlot(state_.StepIndex)) return;
  state_.SmsPromptAwaited = false;
  const std::string text = sms_.Text(state_.StepIndex);
  if (run_) run_->slot_plan[state_.StepIndex - 1].text = text;
  sender_.Send(Command::kPromptReply, text);
  state_.SmsStoreAwaited = true;
}

void SimOperations::SmsListEnded() {
  if (run_ && run_->reading_back && run_->kind == SequenceKind::kSaveSms) FinishRun();
}

}  // namespace vardolin
