// The write and delete sequences against the simulator's module in-process:
// each refused step is reported with the unit's own error result, the
// closing read is checked, and a sequence never goes on with a unit that
// was lost.

#include <gtest/gtest.h>

#include "tests/support/module_harness.h"

namespace vardolin::testing {
namespace {

using Action = unitsim::FaultRule::Action;

std::string Number(int step) { return "+4206011111" + std::to_string(10 + step); }

struct Rig : ModuleHarness {
  explicit Rig(std::vector<unitsim::FaultRule> faults = {}, unitsim::SimCard card = {})
      : ModuleHarness(Options(std::move(faults)), std::move(card)) {}
  static unitsim::ModuleOptions Options(std::vector<unitsim::FaultRule> faults) {
    unitsim::ModuleOptions options;
    options.faults = std::move(faults);
    return options;
  }
  void FillEntries() {
    for (int step = 1; step <= 17; ++step) phonebook.entries[step] = Number(step);
  }
  void FillSlots() {
    for (int slot = 1; slot <= 6; ++slot) {
      sms.recipients[slot] = "+42060100000" + std::to_string(slot);
      sms.texts[slot] = " slot " + std::to_string(slot);
    }
  }
  const SequenceReport& OnlyReport() const {
    if (sequences.reports.size() != 1) throw std::runtime_error("not one report");
    return sequences.reports.front();
  }
  int SimEntries() const {
    int n = 0;
    for (const auto& entry : module.sim().phonebook) n += entry ? 1 : 0;
    return n;
  }
};

TEST(FollowedSequences, CleanSaveIsReadBackAndSaysSoStepByStep) {
  Rig h;
  h.FillEntries();
  h.phonebook.entries[5].clear();  // an empty field: nothing written for it
  h.sim.SavePhoneClick();
  h.Pump();
  const SequenceReport& report = h.OnlyReport();
  EXPECT_TRUE(report.Clean()) << report.Details();
  EXPECT_EQ(report.items[4].outcome, Outcome::kLeftEmpty);
  EXPECT_EQ(report.Summary(), "Save PBook: all 17 entries read back as written.");
  EXPECT_EQ(h.SimEntries(), 16);
  // Progress: one report per step, 1 to 19, in order.
  ASSERT_EQ(h.sequences.progress.size(), 19u);
  for (int i = 0; i < 19; ++i) {
    EXPECT_EQ(h.sequences.progress[i].step, i + 1);
    EXPECT_EQ(h.sequences.progress[i].steps, 19);
  }
  EXPECT_EQ(h.sequences.progress[0].doing, "purging the SIM phonebook");
  EXPECT_EQ(h.sequences.progress[3].doing, "writing MASTER3");
  EXPECT_EQ(h.sequences.progress[18].doing, "reading the phonebook back");
}

TEST(FollowedSequences, ARefusedWriteIsReportedWithTheUnitsOwnErrorAndTheNextFollowsAtOnce) {
  for (const unitsim::FaultRule& fault :
       {ModuleHarness::Fault(Action::kError, "AT+CPBW", 3),
        ModuleHarness::Fault(Action::kCmeError, "AT+CPBW", 3, 20)}) {
    Rig h({fault});
    h.FillEntries();
    h.sim.SavePhoneClick();
    h.Pump();
    const SequenceReport& report = h.OnlyReport();
    const std::string reason = fault.action == Action::kError ? "ERROR" : "+CME ERROR: 20";
    EXPECT_EQ(report.items[2].outcome, Outcome::kRefused);
    EXPECT_EQ(report.items[2].reason, reason);
    EXPECT_EQ(report.Details(), "MASTER3: sent, and refused by the unit: " + reason + "\n");
    EXPECT_EQ(h.SimEntries(), 16);
    // The fourth write went out right behind the refusal, after the pause
    // of a write step.
    const auto refused = std::find(h.transcript.begin(), h.transcript.end(),
                                   "send AT+CPBW=,+420601111113,,\"MASTER3\"\r\n");
    ASSERT_NE(refused, h.transcript.end());
    EXPECT_EQ(*(refused + 1), "pause 200");
    EXPECT_EQ(*(refused + 2), "send AT+CPBW=,+420601111114,,\"MASTER4\"\r\n");
  }
}

// A supervision question asked during the save waits for the purge's
// result and goes out before the first write; its "OK" moves nothing on, and
// the refusal is told by the command the unit refused.
TEST(FollowedSequences, ARefusalIsTheRefusedCommandsWhenAQuestionCutsIn) {
  Rig h({ModuleHarness::Fault(Action::kError, "AT+CPBW", 3)});
  h.FillEntries();
  h.sim.SavePhoneClick();
  h.state.StallTicks = 9;  // the synchro bar has been empty for a while
  h.engine.Tick();         // "AT+CREG?" waits behind the purge
  ASSERT_EQ(h.Sent().back(), "AT^SPBD=SM\r\n");
  ASSERT_EQ(h.state.Awaited.held().size(), 1u);
  h.Pump();
  // It went out right after the purge's result.
  const std::vector<std::string> sent = h.Sent();
  const auto purge = std::find(sent.begin(), sent.end(), "AT^SPBD=SM\r\n");
  ASSERT_TRUE(purge != sent.end() && purge + 1 != sent.end());
  EXPECT_EQ(*(purge + 1), "AT+CREG?\r\n");
  const SequenceReport& report = h.OnlyReport();
  for (int step = 1; step <= 17; ++step) {
    EXPECT_EQ(report.items[step - 1].outcome, step == 3 ? Outcome::kRefused : Outcome::kDone)
        << step << ": " << report.Details();
  }
  EXPECT_EQ(h.SimEntries(), 16);
}

TEST(FollowedSequences, ANumberThatWouldBreakTheCommandIsNotSent) {
  for (const char* bad : {",", ";", "\"", "'", "a"}) {
    Rig h;
    h.phonebook.entries[1] = "112";
    h.phonebook.entries[2] = bad;
    h.phonebook.entries[3] = "155";
    h.sim.SavePhoneClick();
    h.Pump();
    const std::vector<std::string> sent = h.Sent();
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(sent[1], "AT+CPBW=,112,,\"MASTER1\"\r\n") << bad;
    EXPECT_EQ(sent[2], "AT\r\n") << bad;  // in the place of MASTER2's write
    EXPECT_EQ(sent[3], "AT+CPBW=,155,,\"MASTER3\"\r\n") << bad;
    const SequenceReport& report = h.OnlyReport();
    EXPECT_EQ(report.items[1].outcome, Outcome::kNotSent) << bad;
    EXPECT_EQ(report.items[1].reason, "\"" + std::string(bad) + "\" is not a phone number");
    EXPECT_EQ(report.items[0].outcome, Outcome::kDone) << bad;
    EXPECT_EQ(report.items[2].outcome, Outcome::kDone) << bad;
  }
}

// "+CMS ERROR: 321" (invalid memory index) is how some modules answer the
// deletion of a free index: the index is free, which is what was asked.
TEST(FollowedSequences, DeleleSmssReportsEachIndexByItsAnswer) {
  unitsim::SimCard card;
  for (int i = 0; i < 6; ++i) card.messages[i] = unitsim::Message{"+420600", " old"};
  Rig h({ModuleHarness::Fault(Action::kCmsError, "AT+CMGD", 4, 500),
         ModuleHarness::Fault(Action::kCmsError, "AT+CMGD", 5, 321)},
        card);
  h.FillSlots();
  h.sim.ButtonDeleteSMSClick();
  h.Pump();
  const SequenceReport& report = h.OnlyReport();
  ASSERT_EQ(report.items.size(), 6u);
  // The list after the deletions shows message 4 still there (and 5, whose
  // refusal said its index was free, whatever the unit said).
  for (int index = 1; index <= 6; ++index) {
    EXPECT_EQ(report.items[index - 1].outcome,
              index == 4 || index == 5 ? Outcome::kStillThere : Outcome::kDone)
        << index;
  }
  EXPECT_EQ(report.items[3].reason, "+CMS ERROR: 500");
  EXPECT_EQ(report.items[3].item, "message 4");
  EXPECT_EQ(h.sequences.progress.size(), 7u);
}

// The unit stores each message at the lowest free index: once a slot is
// refused, the next would go to the refused slot's index. The write phase
// ends there; what was stored is checked, and nothing goes to another
// slot's index.
TEST(FollowedSequences, SaveSmssReadsBackEachSlotAndStopsAtARefusedOne) {
  Rig h({ModuleHarness::Fault(Action::kCmsError, "AT+CMGW", 3, 322)});
  h.FillSlots();
  h.sim.ButtonSaveSMSClick();
  h.Pump();
  const SequenceReport& report = h.OnlyReport();
  ASSERT_EQ(report.items.size(), 6u);
  EXPECT_EQ(report.items[0].outcome, Outcome::kDone);
  EXPECT_EQ(report.items[1].outcome, Outcome::kDone);
  EXPECT_EQ(report.items[2].outcome, Outcome::kRefused);
  EXPECT_EQ(report.items[2].reason, "+CMS ERROR: 322");
  for (int slot = 4; slot <= 6; ++slot) {
    EXPECT_EQ(report.items[slot - 1].outcome, Outcome::kErased) << slot;  // deleted, not written
  }
  for (int index = 3; index <= 6; ++index) {
    EXPECT_FALSE(h.module.sim().messages[index - 1]) << index;
  }
  EXPECT_EQ(h.sms.texts[4], " slot 4");  // not written: still as typed
  EXPECT_FALSE(h.state.SmsWritePending);
  EXPECT_FALSE(h.state.SmsListing);
  EXPECT_TRUE(h.errors.empty());
}

// A deletion refused before the write phase leaves that index taken: the
// slots from it on would each be stored one index off. The slots before it
// are written; the messages from that index on stay as they were.
TEST(FollowedSequences, SaveSmssWritesOnlyTheSlotsBeforeARefusedDeletion) {
  unitsim::SimCard card;
  for (int i = 0; i < 6; ++i) {
    card.messages[i] = unitsim::Message{"+420600", " old " + std::to_string(i + 1)};
  }
  Rig h({ModuleHarness::Fault(Action::kCmsError, "AT+CMGD", 3, 500)}, card);
  h.FillSlots();
  h.sim.ButtonSaveSMSClick();
  h.Pump();
  const SequenceReport& report = h.OnlyReport();
  EXPECT_EQ(report.ProblemTexts().front(),
            "the message of SMS Lift2 could not be deleted (+CMS ERROR: 500): SMS Lift2 to SMS "
            "input3 were not written; their messages are as they were");
  EXPECT_EQ(report.items[0].outcome, Outcome::kDone);
  EXPECT_EQ(report.items[1].outcome, Outcome::kDone);
  for (int slot = 3; slot <= 6; ++slot) {
    EXPECT_EQ(report.items[slot - 1].outcome, Outcome::kNotReached) << slot;
  }
  for (int index = 1; index <= 6; ++index) {
    ASSERT_TRUE(h.module.sim().messages[index - 1]) << index;
    EXPECT_EQ(h.module.sim().messages[index - 1]->text,
              index <= 2 ? " slot " + std::to_string(index) : " old " + std::to_string(index));
  }
  EXPECT_EQ(h.sms.texts[4], " slot 4");  // not written: as typed
  EXPECT_FALSE(h.state.SmsDeleting);
  EXPECT_FALSE(h.state.SmsWritePending);
  EXPECT_TRUE(h.state.DeviceReady);
}

// "+CMS ERROR: 321" names the index empty: the write goes on. A unit whose
// storage answer then names another index ends the write phase there.
TEST(FollowedSequences, SaveSmssTakesAnInvalidIndexAsFreeAndTrustsOnlyTheStorageAnswer) {
  unitsim::SimCard card;
  card.messages[3] = unitsim::Message{"+420600", " old 4"};  // refused although held
  Rig h({ModuleHarness::Fault(Action::kCmsError, "AT+CMGD", 2, 321),
         ModuleHarness::Fault(Action::kCmsError, "AT+CMGD", 4, 321)},
        card);
  h.FillSlots();
  h.sim.ButtonSaveSMSClick();
  h.Pump();
  const SequenceReport& report = h.OnlyReport();
  EXPECT_EQ(report.ProblemTexts().front(),
            "SMS input2 to SMS input3 were not written, so that none is stored at another slot's "
            "index");
  EXPECT_EQ(report.items[3].found, "index 5 instead of 4; the next Load SMSs shows it there");
  for (int slot = 1; slot <= 3; ++slot) EXPECT_EQ(report.items[slot - 1].outcome, Outcome::kDone);
  EXPECT_EQ(report.items[3].outcome, Outcome::kMoved);
  EXPECT_EQ(report.items[4].outcome, Outcome::kErased);
  EXPECT_FALSE(h.module.sim().messages[5]);
}

// A refused purge: the 17 entries would stand beside the old ones. Save
// PBook ends before any write.
TEST(FollowedSequences, ARefusedPurgeEndsSavePBookBeforeAnyWrite) {
  unitsim::SimCard card;
  card.phonebook[0] = unitsim::PhonebookEntry{"112", "MASTER1"};
  Rig h({ModuleHarness::Fault(Action::kCmeError, "AT^SPBD", 0, 3)}, card);
  h.FillEntries();
  h.sim.SavePhoneClick();
  h.Pump();
  EXPECT_EQ(h.Sent(), std::vector<std::string>{"AT^SPBD=SM\r\n"});
  const SequenceReport& report = h.OnlyReport();
  EXPECT_EQ(report.ProblemTexts().front(),
            "the unit refused to purge its phonebook (+CME ERROR: 3): nothing was written; the "
            "SIM phonebook is as it was");
  for (const ItemResult& item : report.items) EXPECT_EQ(item.outcome, Outcome::kNotReached);
  EXPECT_EQ(h.SimEntries(), 1);
  EXPECT_FALSE(h.state.PhonebookWriting);
  EXPECT_TRUE(h.state.DeviceReady);
}

TEST(FollowedSequences, ALostUnitEndsTheSequenceAndTheNextUnitHearsAteFirst) {
  Rig h;
  h.FillEntries();
  h.sim.SavePhoneClick();
  // The purge and two writes answered; the unit goes before the third.
  for (int i = 0; i < 3; ++i) h.Feed(h.module.FeedText(h.Sent()[h.fed++]));
  ASSERT_TRUE(h.state.PhonebookWriting);
  h.engine.LinkLost();
  const SequenceReport& report = h.OnlyReport();
  EXPECT_TRUE(report.interrupted);
  EXPECT_EQ(report.ProblemTexts().front(),
            "interrupted at step 4 of 19 (writing MASTER3): the connection to the unit was lost");
  EXPECT_EQ(report.items[0].outcome, Outcome::kUnchecked);  // answered, not read back
  EXPECT_EQ(report.items[2].outcome, Outcome::kNoAnswer);  // sent, no answer
  EXPECT_EQ(report.items[3].outcome, Outcome::kErased);    // purged, not written again
  EXPECT_FALSE(h.state.PhonebookWriting);
  EXPECT_TRUE(h.state.Awaited.empty());
  EXPECT_FALSE(h.state.DeviceReady);

  // Another unit: the handshake goes first, and its "OK" moves nothing.
  h.Forget();
  h.engine.LinkRestored();
  ASSERT_EQ(h.Sent(), std::vector<std::string>{"ATE\r\n"});
  h.Ok();
  EXPECT_EQ(h.Sent().size(), 1u);
  EXPECT_TRUE(h.state.DeviceReady);
  EXPECT_EQ(h.sequences.reports.size(), 1u);
}

// A unit that sends a line without end, and no answer: the sequence does
// not move, and after kStallTicks says what it waits for.
TEST(FollowedSequences, AStalledSequenceSaysWhatItWaitsFor) {
  Rig h({ModuleHarness::Fault(Action::kSilent, "AT+CPBW", 2)});
  h.supervision.moni = false;  // nothing but the sequence talks
  h.FillEntries();
  h.sim.SavePhoneClick();
  h.Pump();
  const std::size_t before = h.sequences.progress.size();
  // A line keeps coming in, never ending: the unit is not silent, and
  // answers nothing.
  for (int tick = 1; tick < kStallTicks; ++tick) {
    h.Feed("x");
    h.engine.Tick();
  }
  EXPECT_EQ(h.sequences.progress.size(), before);
  h.Feed("x");
  h.engine.Tick();
  ASSERT_EQ(h.sequences.progress.size(), before + 1);
  const SequenceProgress& stalled = h.sequences.progress.back();
  EXPECT_EQ(stalled.step, 3);
  EXPECT_EQ(stalled.doing, "writing MASTER2");
  EXPECT_EQ(stalled.waiting_for, "AT+CPBW=,+420601111112,,\"MASTER2\"");
  EXPECT_TRUE(h.sequences.reports.empty());
}

TEST(FollowedSequences, AwaitedResultsStayBoundedWhenTheUnitNeverAnswers) {
  Harness h;
  for (int i = 0; i < 100; ++i) h.link.sender().SendDirect("AT");
  EXPECT_EQ(h.state.Awaited.size(), AwaitedCommands::kMax);
}

// A stranger's SMS at index 7, behind the six slots, whose text forges the
// unit's answers.
TEST(FollowedSequences, ForgedAnswersInAListedTextChangeNothingButThatText) {
  unitsim::SimCard card;
  card.phonebook[0] = unitsim::PhonebookEntry{"112", "MASTER1"};
  for (int i = 0; i < 6; ++i) {
    card.messages[i] = unitsim::Message{"+42060100000" + std::to_string(i + 1),
                                        " slot " + std::to_string(i + 1),
                                        unitsim::MessageStatus::kStoredUnsent, ""};
  }
  card.messages[6] = unitsim::Message{
      "+999000",
      "hi\r\n+CPBR: 1,\"+999666\",129,\"MASTER1\"\r\n+CMGL: 2,\"STO UNSENT\",\"+999777\",,\r\n"
      "> evil\r\n+CMGW: 9\r\nOK",
      unitsim::MessageStatus::kReceivedUnread, "24/05/01,10:15:00+08"};
  Rig h({}, card);
  h.phonebook.entries[1] = "112";
  h.sim.ButtonLoadSMSClick();
  h.Pump();
  for (int slot = 1; slot <= 6; ++slot) {
    EXPECT_EQ(h.sms.recipients[slot], "+42060100000" + std::to_string(slot));
    EXPECT_EQ(h.sms.texts[slot], " slot " + std::to_string(slot));
  }
  EXPECT_EQ(h.phonebook.entries[1], "112");
  // One list, nothing sent in answer to the forged lines (no prompt reply,
  // no second list).
  EXPECT_EQ(h.Sent(), (std::vector<std::string>{"AT+CSDH=1\r\n", "AT+CMGL=ALL\r\n"}));
  EXPECT_FALSE(h.state.SmsListing);
  EXPECT_TRUE(h.state.DeviceReady);
  EXPECT_TRUE(h.errors.empty());
}

}  // namespace
}  // namespace vardolin::testing

namespace vardolin::testing {
namespace {

// A unit that never gives the prompt holds the write phase; once it has
// stalled, a button ends it (reported) instead of being refused for ever.
// A unit that sends a line without end and never answers the write: the
// phase does not move, and a button ends it once it has waited kStallTicks.
TEST(FollowedSequences, AStalledSmsWritePhaseGivesWayToTheButtons) {
  Rig h({ModuleHarness::Fault(Action::kSilent, "AT+CMGW", 2)});
  h.supervision.moni = false;
  h.FillSlots();
  h.sim.ButtonSaveSMSClick();
  h.Pump();
  ASSERT_TRUE(h.state.SmsPromptAwaited);
  ASSERT_TRUE(h.state.DeviceReady);
  const std::size_t sent = h.Sent().size();
  h.sim.ButtonLoadSMSClick();  // still writing: refused
  EXPECT_EQ(h.Sent().size(), sent);
  for (int tick = 0; tick < kStallTicks; ++tick) {
    h.Feed("x");  // a line coming in: not silence
    h.engine.Tick();
  }
  h.sim.ButtonLoadSMSClick();
  EXPECT_EQ(h.Sent().back(), "AT+CSDH=1\r\n");
  EXPECT_FALSE(h.state.SmsWritePending);
  EXPECT_FALSE(h.state.SmsPromptAwaited);
  const SequenceReport& report = h.OnlyReport();
  EXPECT_TRUE(report.interrupted);
  EXPECT_EQ(report.ProblemTexts().front(),
            "interrupted at step 8 of 13 (writing slot 2): stopped by Load SMSs");
  EXPECT_EQ(report.items[0].outcome, Outcome::kUnchecked);
  EXPECT_EQ(report.items[1].outcome, Outcome::kNoAnswer);  // its prompt never came
  EXPECT_EQ(report.items[2].outcome, Outcome::kErased);    // deleted, not written again
}

}  // namespace
}  // namespace vardolin::testing
