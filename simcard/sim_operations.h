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
#include <string_view>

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

// How many steps each followed sequence shows.
inline constexpr int kSavePhonebookSteps = 19;  // the purge, 17 entries, the closing read
inline constexpr int kDeleteEntrySteps = 2;     // the deletion, the closing read
inline constexpr int kSaveSmsSteps = 13;        // six deletions, six writes, the closing list
inline constexpr int kDeleteSmsSteps = 7;       // six deletions, the list that checks them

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
  void TakeListedText() override;
  void ListedTextOverran() override;
  void SmsListStep() override;
  void AnswerTextPrompt() override;
  Refusal TakeRefusal(const AwaitedCommand& refused) override;
  void CommandAnswered(const AwaitedCommand& command) override;
  Refusal CommandLost(const AwaitedCommand& command) override;
  void CommandAnsweredLate(const AwaitedCommand& command, std::string_view result) override;
  void PhonebookReadEnded() override;
  void SmsListEnded() override;
  bool MovesOn(std::uint64_t id) const override;

  // One second has passed (the window's timer). A sequence that has not
  // moved for kStallTicks says what it waits for.
  void Tick();
  // Ends the followed sequence without a read-back and reports it as
  // interrupted, with what it had done. The caller clears the flags.
  void AbandonSequence(const std::string& why);
  // A write or delete sequence is being followed.
  bool SequenceRuns() const { return run_.has_value(); }
  // How far the running sequence has got (only while SequenceRuns()).
  SequenceProgress Progress() const {
    return run_ ? SequenceProgress{run_->kind, run_->step, run_->steps, run_->doing, {}}
                : SequenceProgress{};
  }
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
    // The step command the sequence waits for now: a refusal or a loss of it
    // moves the sequence on; one of an earlier step, which the sequence has
    // already moved past, is only recorded.
    std::uint64_t current = 0;
    std::vector<Problem> problems;
    // Save PBook.
    PlannedEntry purge{};  // text unused
    std::array<PlannedEntry, 17> entries{};
    // Delete PNum.
    std::string target_index;
    std::string target_node;
    PlannedEntry target{};  // text unused
    // Save SMSs and Delele SMSs.
    std::array<PlannedDeletion, 6> deletions{};
    std::array<PlannedSlot, 6> slot_plan{};
    // The closing read or list.
    PlannedEntry read_back{};  // text unused
    std::string read_back_problem;  // why a list that came could not be used
  };

  // A step of the running sequence, found by its command's id.
  enum class StepKind { kPurge, kEntry, kTarget, kDeletion, kSlot, kReadBack };
  struct StepRef {
    StepKind kind;
    int number;  // entry step, message index or slot, from 1; 0 otherwise
    StepState* state;
    std::string* reason;
  };
  std::optional<StepRef> FindStep(std::uint64_t id);
  // A refusal or a loss (`state`) of the step `command`, with `reason`.
  Refusal StepFailed(const AwaitedCommand& command, StepState state, const std::string& reason);
  // Save PBook stops before any write: its purge did not go through.
  Refusal StopAtPurge(const std::string& why);
  // Save SMSs writes only the slots before `index`: message `index` could
  // not be deleted.
  Refusal StopBeforeWriting(int index, const std::string& why);
  // The write phase stops at `slot`; what was stored is listed and checked,
  // and the edits keep what the technician typed.
  Refusal StopWritePhase(int slot);

  void EmptyEntries();
  void EmptySlots();
  // Why a button may not start its read or sequence now (nothing: it may).
  std::optional<IgnoredBecause> WhyNot(Button button) const;
  // Tells the front end when the button may not start, and says so.
  bool Refused(Button button);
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
  // A phonebook read or an SMS listing is still answering.
  bool ReadRuns() const {
    return state_.PhonebookReading || state_.SmsListing || state_.SmsListPending;
  }
  // "AT+CPBR=1,100": direct from a button, paced as the closing read.
  void SendReadPhonebook(bool closing_read);
  // "AT+CMGL=ALL": direct from Load SMSs, paced as the closing list. A list
  // that does not fill the slots shows the SIM in the memo only.
  void SendListSms(bool closing_list, bool fills_slots = true);
  // Sends "AT+CMGW=" for `slot`, or goes past slots whose recipient cannot be
  // sent; after the last slot, the closing list.
  void WriteSlotsFrom(int slot, bool first);

  void StartRun(SequenceKind kind, int steps);
  void Moved(int step, std::string doing);
  void FinishRun();
  // Forgets the run, unlocks the values and tells the front end.
  void EndRun(const SequenceReport& report);
  SequenceReport Report(bool read_back) const;

  LinkState& state_;
  PacedSender& sender_;
  PhonebookSurface& phonebook_;
  SmsSurface& sms_;
  SequenceSurface& sequences_;
  std::optional<Run> run_;
  std::vector<ReadEntry> last_read_;
  Listing last_listing_;
  // The running listing (sms_listing.cpp): its messages as listed, and why
  // it cannot be used, once something looked wrong.
  struct ListedEntry {
    std::int32_t index;
    std::string fields;  // the header behind its first colon
    std::string address;
    std::string text;    // as listed, line ends included
  };
  void ListingLooksWrong(const std::string& why);
  std::vector<ListedEntry> listed_;
  std::optional<std::string> listing_problem_;
  bool listing_fills_slots_ = true;            // the running list fills the slot edits
  int write_limit_ = kSlotCount;               // the last slot the write phase writes
};

}  // namespace vardolin
