#pragma once
// The SIM phonebook and the SMS slots: the six buttons of the PHONE and SMS
// pages and the answer operations that the dispatcher calls for them.

#include <string>

#include "link/commands.h"
#include "link/link_state.h"
#include "link/sim_sequences.h"
#include "simcard/surfaces.h"

namespace vardolin {

// The 17 named phonebook entries, in write-step order (step = index + 1).
inline constexpr std::string_view kEntryNames[17] = {
    "MASTER1", "MASTER2", "MASTER3", "MASTER4", "MASTER5", "MASTER6",
    "MASTER7", "MASTER8", "TEST1",   "TEST2",   "TEST3",   "TEST4",
    "TEST5",   "TEST6",   "TEST7",   "TEST8",   "CRED"};
inline constexpr int kEntryCount = 17;
inline constexpr int kSlotCount = 6;

class SimOperations : public SimSequences {
 public:
  SimOperations(LinkState& state, PacedSender& sender, PhonebookSurface& phonebook,
                SmsSurface& sms)
      : state_(state), sender_(sender), phonebook_(phonebook), sms_(sms) {}

  // Buttons of the PHONE page.
  void LoadPHONEClick();
  void SavePhoneClick();
  void ButtonDeletePhoneClick();
  // A click into an entry edit (MASTERClick, TESTClick, CreditClick).
  void EntryClick();

  // Buttons of the SMS page.
  void ButtonLoadSMSClick();
  void ButtonSaveSMSClick();
  void ButtonDeleteSMSClick();

  // Answer operations (SimSequences).
  void TakePhonebookEntry() override;
  void PhonebookWriteStep() override;
  void SmsDeleteStep() override;
  void TakeStoredIndex() override;
  void TakeSmsHeader() override;
  void TakeSmsText() override;
  void AnswerTextPrompt() override;

 private:
  void EmptyEntries();
  void EmptySlots();
  void AppendToMemo(std::string_view text);
  bool SmsSequenceMayStart() const;
  bool PortChosen() const { return sender_.port().ComNumber() != 0; }

  LinkState& state_;
  PacedSender& sender_;
  PhonebookSurface& phonebook_;
  SmsSurface& sms_;
};

}  // namespace vardolin
