#pragma once
// The SIM phonebook and the SMS slots: the six buttons of the PHONE and SMS
// pages and the answer operations that the dispatcher calls for them.
//
// The four sequences that change the SIM (Save PBook, Delete PNum., Save
// SMSs, Delele SMSs) are followed step by step: each step's answer is
// recorded, a refused step is reported with the unit's error result, the
// closing read is compared with what was written, and the front end is
// told how far the sequence got and how it ended (SequenceSurface).

#include <array>
#include <deque>
#include <optional>
#include <string>

#include "link/commands.h"
#include "link/link_state.h"
#include "link/sim_sequences.h"
#include "simcard/sequence_report.h"
#include "simcard/surfaces.h"

namespace vardolin {

// The 17 named phonebook entries, in write-step order (step = index + 1).
inline constexpr std::string_view kEntryNames[17] = {
    "MASTER1", "MASTER2", "MASTER3", "MASTER4", "MASTER5", "MASTER6",
    "MASTER7", "MASTER8", "TEST1",   "TEST2",   "TEST3",   "TEST4",
    "TEST5",   "TEST6",   "TEST7",   "TEST8",   "CRED"};
inline constexpr int kEntryCount = 17;
inline constexpr int kSlotCount = 6;

// A sequence that has not moved for this many timer ticks (seconds) says
// what it waits for.
inline constexpr int kStallTicks = 10;

// Whether a number can go into a command as one well-formed argument: phone-
// set characters only. The filter makes every edited number so, except a
// field of a single character, which it leaves as it is.
bool IsSendableNumber(std::string_view text);

class SimOperations : public SimSequences {
 public:
  SimOperations(LinkState& state, PacedSender& sender, PhonebookSurface& phonebook,
                SmsSurface& sms, SequenceSurface& sequences)
      : state_(state), sender_(sender), phonebook_(phonebook), sms_(sms),
        sequences_(sequences) {}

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
  void TakeSmsTextMore() override;
  void AnswerTextPrompt() override;
  Refusal TakeRefusal(const std::optional<std::string>& refused) override;
  void CommandAnswered(const std::string& command) override;
  void PhonebookReadEnded() override;
  void SmsListEnded() override;

  // One second has passed (the window's timer). A sequence that has not
  // moved for kStallTicks says what it waits for.
  void Tick();
  // Ends the followed sequence without a read-back and reports it as
  // interrupted, with what it had done. The caller clears the flags.
  void AbandonSequence(const std::string& why);
  // A write or delete sequence is being followed.
  bool SequenceRuns() const { return run_.has_value(); }
  // Timer ticks since the running sequence last moved.
  int TicksWithoutProgress() const { return run_ ? run_->still_ticks : 0; }

  // What the last phonebook read and the last SMS listing returned, as the
  // unit sent it (a read that is running: so far). At most kMaxReadLines
  // entries each; what comes beyond is not kept.
  const std::vector<ReadEntry>& LastPhonebookRead() const { return last_read_; }
  const Listing& LastListing() const { return last_listing_; }
  static constexpr std::size_t kMaxReadLines = 1000;

 private:
  // The write or delete sequence being followed.
  struct Run {
    SequenceKind kind;
    int step = 0;
    int steps = 0;
    std::string doing;
    int still_ticks = 0;
    bool reading_back = false;
    bool read_back_refused = false;
    std::vector<std::string> problems;
    // Save PBook.
    std::array<PlannedEntry, 17> entries{};
    std::deque<int> entries_in_flight;  // steps sent and not yet answered, oldest first
    // Delete PNum.
    std::string target_index;
    std::string target_node;
    StepState target_state = StepState::kNotReached;
    std::string target_reason;
    // Save SMSs and Delele SMSs.
    std::array<PlannedDeletion, 6> deletions{};
    std::array<PlannedSlot, 6> slot_plan{};
  };

  void EmptyEntries();
  void EmptySlots();
  void AppendToMemo(std::string_view text);
  bool SmsSequenceMayStart() const;
  // A phonebook write, an SMS deletion or an SMS write phase counts its
  // steps in StepIndex.
  bool StepIndexOwned() const {
    return state_.PhonebookWriting || state_.SmsDeleting || state_.SmsWritePending;
  }
  // The write phase of Save SMSs has waited kStallTicks for the unit.
  bool WritePhaseStalled() const;
  // Ends a stalled write phase, reported as stopped by the button `by`.
  void EndStalledWritePhase(const char* by);
  // A write or delete sequence runs, its closing read included.
  bool WriteSequenceBusy() const;
  bool PortChosen() const { return sender_.port().ComNumber() != 0; }
  // "AT+CPBR=1,100": direct from a button, paced as the closing read.
  void SendReadPhonebook(bool closing_read);
  // "AT+CMGL=ALL": direct from Load SMSs, paced as the closing list.
  void SendListSms(bool closing_list);
  // Sends "AT+CMGW=" for `slot`, or goes past slots whose recipient cannot be
  // sent; after the last slot, the closing list.
  void WriteSlotsFrom(int slot, bool first);

  // The flags alone say which step an error result refused (what a unit
  // that answered before any command of ours leaves).
  Refusal RefusalByFlags();
  // The write phase of Save SMSs: the refused message is its slot's
  // answer, and the next slot follows.
  Refusal RefuseSlotWrite(const std::string& reason);

  void StartRun(SequenceKind kind, int steps);
  void Moved(int step, std::string doing);
  void FinishRun();
  SequenceReport Report(bool read_back) const;

  LinkState& state_;
  PacedSender& sender_;
  PhonebookSurface& phonebook_;
  SmsSurface& sms_;
  SequenceSurface& sequences_;
  std::optional<Run> run_;
  std::vector<ReadEntry> last_read_;
  Listing last_listing_;
  std::optional<std::int32_t> listing_index_;  // the message being listed
};

}  // namespace vardolin
