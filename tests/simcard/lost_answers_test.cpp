// The sequences on a line that loses commands and doubles results: one
// answer the unit never sends costs that command, never the session.
// Against the simulator's module in-process; the line between them loses
// or doubles what the test picks.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/module_harness.h"

namespace vardolin::testing {
namespace {

using Action = unitsim::FaultRule::Action;

// Ticks of silence after which a command is given up: the first tick after
// the last answers still counts them as heard.
constexpr int kSilence = AwaitedCommands::kQuietTicks + 2;

struct Rig : ModuleHarness {
  explicit Rig(std::vector<unitsim::FaultRule> faults = {}, unitsim::SimCard card = {})
      : ModuleHarness(Options(std::move(faults)), std::move(card)) {}
  static unitsim::ModuleOptions Options(std::vector<unitsim::FaultRule> faults) {
    unitsim::ModuleOptions options;
    options.faults = std::move(faults);
    return options;
  }
  void FillEntries() {
    for (int step = 1; step <= 17; ++step) {
      phonebook.entries[step] = "+4206011111" + std::to_string(10 + step);
    }
  }
  void FillSlots() {
    for (int slot = 1; slot <= 6; ++slot) {
      sms.recipients[slot] = "+42060100000" + std::to_string(slot);
      sms.texts[slot] = " slot " + std::to_string(slot);
    }
  }
  // Loses the `k`-th command that starts with `prefix` (counted from 1).
  void LoseNth(std::string prefix, int k) {
    lose = [prefix = std::move(prefix), k, seen = 0](const std::string& command) mutable {
      return command.rfind(prefix, 0) == 0 && ++seen == k;
    };
  }
  // The supervision question goes out, as after a silent stretch.
  void AskRegistration() {
    state.StallTicks = 9;
    engine.Tick();
    Pump();
  }
  // Items the report calls anything but done or empty.
  static std::vector<std::string> Named(const SequenceReport& report) {
    std::vector<std::string> named;
    for (const ItemResult& item : report.items) {
      if (!IsGood(item.outcome)) named.push_back(item.item + ": " + std::string(OutcomeName(item.outcome)));
    }
    return named;
  }
};

// Lost "AT+CREG?" with Moni checked, then Save PBook with its third write
// refused: the report names MASTER3 and nothing else.
TEST(LostAnswers, ALostQuestionLeavesTheRefusalWithItsOwnCommand) {
  Rig h({ModuleHarness::Fault(Action::kError, "AT+CPBW", 3)});
  h.LoseNth("AT+CREG?", 1);
  h.AskRegistration();
  ASSERT_EQ(h.lost, std::vector<std::string>{"AT+CREG?\r\n"});
  h.FillEntries();
  h.sim.SavePhoneClick();
  h.Pump();
  // The purge waits for the question to be given up; nothing went after it.
  EXPECT_TRUE(h.sequences.reports.empty());
  EXPECT_EQ(h.Sent().back(), "AT+CREG?\r\n");
  h.QuietTicks(kSilence);
  ASSERT_EQ(h.sequences.reports.size(), 1u);
  const SequenceReport& report = h.sequences.reports.front();
  EXPECT_FALSE(report.interrupted);
  EXPECT_EQ(Rig::Named(report), std::vector<std::string>{"MASTER3: refused"}) << report.Details();
  EXPECT_TRUE(h.state.DeviceReady);
  EXPECT_TRUE(h.state.Awaited.empty());
}

// Lost "AT+COPS?" with Moni unchecked, then two clean saves: no report of
// trouble, and the second does not call the first interrupted.
TEST(LostAnswers, ALostQuestionDoesNotTurnTwoCleanSavesIntoAnInterruptedOne) {
  Rig h;
  h.supervision.moni = false;
  h.LoseNth("AT+COPS?", 1);
  h.Answer("+CSQ: 20,99");  // the unit's own signal line: the operator is asked
  h.Pump();
  ASSERT_EQ(h.lost, std::vector<std::string>{"AT+COPS?\r\n"});
  EXPECT_FALSE(h.state.DeviceReady);
  // The next signal line asks again, behind the first question; once that
  // is given up the second goes out, and its "OK" frees the link.
  h.Answer("+CSQ: 20,99");
  h.Pump();
  EXPECT_FALSE(h.state.DeviceReady);
  h.QuietTicks(kSilence);
  EXPECT_TRUE(h.state.DeviceReady);
  EXPECT_EQ(h.supervision.operator_panel, "Operator: \"Kestrune Net\"");
  h.FillEntries();
  for (int run = 0; run < 2; ++run) {
    h.sim.SavePhoneClick();
    h.Pump();
  }
  ASSERT_EQ(h.sequences.reports.size(), 2u);
  for (const SequenceReport& report : h.sequences.reports) {
    EXPECT_TRUE(report.Clean()) << report.Details();
  }
}

TEST(LostAnswers, AListingAfterALostAnswerHoldsTheListingAndNothingElse) {
  unitsim::SimCard card;
  card.messages[0] = unitsim::Message{"+420601000001", " Lift one"};
  card.messages[1] = unitsim::Message{"+420601000002", " Lift two"};
  Rig h({}, card);
  h.LoseNth("AT+CREG?", 1);
  h.AskRegistration();
  h.sim.ButtonLoadSMSClick();
  h.Pump();
  h.QuietTicks(kSilence);  // the listing goes out once the question is given up
  h.AskRegistration();     // the next question is answered and goes nowhere else
  EXPECT_EQ(h.sms.memo,
            " 1,\"STO UNSENT\",\"+420601000001\",,\" Lift one\"\r\n"
            " 2,\"STO UNSENT\",\"+420601000002\",,\" Lift two\"\r\n");
  EXPECT_EQ(h.sms.texts[1], " Lift one");
  EXPECT_EQ(h.sms.texts[3], "");
  EXPECT_FALSE(h.state.SmsListing);
  EXPECT_EQ(h.supervision.synchro, kSynchroMax);  // the registration answer refilled the bar
  EXPECT_TRUE(h.state.DeviceReady);
}

// A doubled "OK" in the middle of a save: the copy answers nothing, and a
// refusal later on is still pinned on its own command.
TEST(LostAnswers, ADoubledResultChangesNoLaterAttribution) {
  Rig h({ModuleHarness::Fault(Action::kError, "AT+CPBW", 5)});
  int writes = 0;
  h.doubles = [&](const std::string& command) {
    return command.rfind("AT+CPBW", 0) == 0 && ++writes == 2;
  };
  h.FillEntries();
  h.sim.SavePhoneClick();
  h.Pump();
  ASSERT_EQ(h.sequences.reports.size(), 1u);
  const SequenceReport& report = h.sequences.reports.front();
  EXPECT_EQ(Rig::Named(report), std::vector<std::string>{"MASTER5: refused"}) << report.Details();
  // One command per step, as on a clean line: the copy moved nothing.
  const std::vector<std::string> sent = h.Sent();
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                          [](const std::string& s) { return s.rfind("AT+CPBW", 0) == 0; }),
            17);
  EXPECT_NE(std::find(h.log.notes.begin(), h.log.notes.end(),
                      "\"OK\" answers no command: ignored"),
            h.log.notes.end());
}

// A write the unit never answers: after a silence longer than any answer
// takes, the step is "no answer" and the sequence goes on.
TEST(LostAnswers, AWriteWithoutAnswerIsReportedAndTheSequenceGoesOn) {
  Rig h;
  h.supervision.moni = false;
  h.LoseNth("AT+CPBW", 4);
  h.FillEntries();
  h.sim.SavePhoneClick();
  h.Pump();
  EXPECT_TRUE(h.sequences.reports.empty());
  h.QuietTicks(kSilence);
  ASSERT_EQ(h.sequences.reports.size(), 1u);
  const SequenceReport& report = h.sequences.reports.front();
  EXPECT_EQ(Rig::Named(report), std::vector<std::string>{"MASTER4: no answer"}) << report.Details();
  EXPECT_EQ(report.items[4].outcome, Outcome::kDone);
  EXPECT_NE(report.Details().find("MASTER4: sent, and the unit never answered"), std::string::npos);
  EXPECT_TRUE(h.state.DeviceReady);
}

TEST(LostAnswers, ALostPurgeEndsSavePBookBeforeAnyWrite) {
  Rig h;
  h.supervision.moni = false;
  h.LoseNth("AT^SPBD", 1);
  h.FillEntries();
  h.sim.SavePhoneClick();
  h.Pump();
  h.QuietTicks(kSilence);
  EXPECT_EQ(h.Sent(), std::vector<std::string>{"AT^SPBD=SM\r\n"});
  ASSERT_EQ(h.sequences.reports.size(), 1u);
  EXPECT_EQ(h.sequences.reports.front().ProblemTexts().front(),
            "the unit did not answer the purge of its phonebook: nothing was written; Load "
            "PBook shows what the SIM holds");
  EXPECT_TRUE(h.state.DeviceReady);
  EXPECT_FALSE(h.state.PhonebookWriting);
}

TEST(LostAnswers, ALostClosingReadLeavesTheSaveNotVerified) {
  Rig h;
  h.supervision.moni = false;
  h.LoseNth("AT+CPBR", 1);
  h.FillEntries();
  h.sim.SavePhoneClick();
  h.Pump();
  h.QuietTicks(kSilence);
  ASSERT_EQ(h.sequences.reports.size(), 1u);
  const SequenceReport& report = h.sequences.reports.front();
  EXPECT_EQ(report.ProblemTexts().front(),
            "the unit did not answer the read-back: nothing could be checked");
  for (const ItemResult& item : report.items) EXPECT_EQ(item.outcome, Outcome::kUnchecked);
  EXPECT_FALSE(h.state.PhonebookReading);
  EXPECT_TRUE(h.state.DeviceReady);
}

TEST(LostAnswers, ALostDeletionLeavesTheSlotsFromItUnwritten) {
  Rig h;
  h.supervision.moni = false;
  h.LoseNth("AT+CMGD", 2);
  h.FillSlots();
  h.sim.ButtonSaveSMSClick();
  h.Pump();
  h.QuietTicks(kSilence);
  ASSERT_EQ(h.sequences.reports.size(), 1u);
  EXPECT_EQ(h.sequences.reports.front().ProblemTexts().front(),
            "the message of SMS Lift1 could not be deleted (the unit never answered): SMS Lift1 "
            "to SMS input3 were not written; their messages are as they were");
  const std::vector<std::string> sent = h.Sent();
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                          [](const std::string& s) { return s.rfind("AT+CMGW", 0) == 0; }),
            1);  // slot 1 only
  EXPECT_TRUE(h.state.DeviceReady);
}

// A message write that gets no prompt: the write phase ends there, and
// what was stored is checked.
TEST(LostAnswers, ALostMessageWriteEndsTheWritePhase) {
  Rig h;
  h.supervision.moni = false;
  h.LoseNth("AT+CMGW", 3);
  h.FillSlots();
  h.sim.ButtonSaveSMSClick();
  h.Pump();
  h.QuietTicks(kSilence);
  ASSERT_EQ(h.sequences.reports.size(), 1u);
  const SequenceReport& report = h.sequences.reports.front();
  EXPECT_EQ(Rig::Named(report),
            (std::vector<std::string>{"slot 3: no answer", "slot 4: erased", "slot 5: erased",
                                      "slot 6: erased"}))
      << report.Details();
  EXPECT_EQ(h.sms.texts[5], " slot 5");  // not written: as typed
  EXPECT_FALSE(h.state.SmsWritePending);
  EXPECT_TRUE(h.state.DeviceReady);
}

// Delete PNum. whose deletion the unit lost: the read behind it shows it,
// and the link is free when the read ends.
TEST(LostAnswers, ALostEntryDeletionIsNoAnswerAndTheReadStillFreesTheLink) {
  unitsim::SimCard card;
  card.phonebook[0] = unitsim::PhonebookEntry{"112", "MASTER1"};
  card.phonebook[1] = unitsim::PhonebookEntry{"113", "MASTER2"};
  Rig h({}, card);
  h.LoseNth("AT+CPBW=", 1);
  h.phonebook.tree = {"2:MASTER2[113]"};
  h.phonebook.selected = 0;
  h.sim.ButtonDeletePhoneClick();
  h.Pump();
  // The read waits for the deletion to be given up.
  EXPECT_TRUE(h.sequences.reports.empty());
  h.QuietTicks(kSilence);
  ASSERT_EQ(h.sequences.reports.size(), 1u);
  const ItemResult& item = h.sequences.reports.front().items.front();
  EXPECT_EQ(item.outcome, Outcome::kNoAnswer);
  EXPECT_FALSE(h.state.PhonebookDeletePending);
  EXPECT_TRUE(h.state.DeviceReady);
}

}  // namespace
}  // namespace vardolin::testing
