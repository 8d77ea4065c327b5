// The SMS slots: Load SMSs, Save SMSs, Delele SMSs and the answer operations
// of the SMS sequences.

#include <string>

#include "link/line_cuts.h"
#include "platform/str_to_int.h"
#include "simcard/sim_operations.h"

namespace vardolin {

namespace {
bool IsSlot(int n) { return n >= 1 && n <= kSlotCount; }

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

// The SMS buttons need a free link and a port. Between Save PBook and the
// purge's OK the link is still free, but the phonebook write owns StepIndex,
// which every SMS sequence also drives: they wait for it to end.
bool SimOperations::SmsSequenceMayStart() const {
  return state_.DeviceReady && PortChosen() && !state_.PhonebookWriting;
}

void SimOperations::ButtonLoadSMSClick() {
  if (!SmsSequenceMayStart()) return;
  sms_.SetMemoText("");
  state_.SmsDeleting = false;
  state_.SmsWritePending = false;
  EmptySlots();
  sender_.SendDirect(kListSms);
  state_.DeviceReady = false;
}

void SimOperations::ButtonSaveSMSClick() {
  if (!SmsSequenceMayStart()) return;
  sms_.SetMemoText("");
  state_.SmsDeleting = true;
  state_.SmsWritePending = true;
  state_.StepIndex = 1;
  sender_.SendDirect(std::string(kDeleteSmsPrefix) + "1");
}

void SimOperations::ButtonDeleteSMSClick() {
  if (!SmsSequenceMayStart()) return;
  sms_.SetMemoText("");
  state_.SmsDeleting = true;
  state_.SmsWritePending = false;
  EmptySlots();
  state_.StepIndex = 1;
  sender_.SendDirect(std::string(kDeleteSmsPrefix) + "1");
  state_.DeviceReady = false;
}

void SimOperations::SmsDeleteStep() {
  ++state_.StepIndex;
  if (state_.StepIndex < 7) {
    sender_.Send(Command::kSmsDelete, std::string(kDeleteSmsPrefix) +
                                          std::to_string(state_.StepIndex));
    return;
  }
  state_.SmsDeleting = false;
  state_.StepIndex = 1;
  if (state_.SmsWritePending) {
    sender_.Send(Command::kSmsWriteFirst, std::string(kWriteSmsPrefix) + sms_.Recipient(1));
  } else {
    sender_.Sleep(RowOf(Command::kSmsWriteFirst).pause_ms);
  }
}

void SimOperations::TakeStoredIndex() {
  std::string& line = state_.RxLine;
  CutThrough(line, ':');
  // The next slot is the stored index plus 1: the slots land at indices 1 to
  // 6 in order because the unit stores at the lowest free index.
  state_.StepIndex = StrToInt(Trim(line)) + 1;
  if (state_.StepIndex <= kSlotCount) {
    if (state_.StepIndex >= 2) {
      sender_.Send(Command::kSmsWriteNext,
                   std::string(kWriteSmsPrefix) + sms_.Recipient(state_.StepIndex));
    } else {
      sender_.Sleep(RowOf(Command::kSmsWriteNext).pause_ms);
    }
    return;
  }
  state_.StepIndex = 0;
  state_.SmsWritePending = false;
  EmptySlots();
  sender_.Send(Command::kListAfterWrite, kListSms);
}

void SimOperations::TakeSmsHeader() {
  std::string& line = state_.RxLine;
  CutThrough(line, ':');
  AppendToMemo(line);
  state_.StepIndex = StrToInt(Trim(CopyBefore(line, ',')));
  CutThrough(line, '"');
  CutThrough(line, ',');
  CutThrough(line, '"');
  if (IsSlot(state_.StepIndex)) sms_.SetRecipient(state_.StepIndex, CopyBefore(line, '"'));
  state_.SmsTextExpected = true;
}

void SimOperations::TakeSmsText() {
  state_.SmsTextExpected = false;
  const std::string& line = state_.RxLine;
  if (line.empty()) return;
  AppendToMemo("\"" + line + "\"\r");
  if (IsSlot(state_.StepIndex)) sms_.SetText(state_.StepIndex, line);
}

void SimOperations::AnswerTextPrompt() {
  if (!IsSlot(state_.StepIndex)) return;
  sender_.Send(Command::kPromptReply, sms_.Text(state_.StepIndex));
}

}  // namespace vardolin
