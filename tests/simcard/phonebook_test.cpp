// The SIM phonebook sequences, exchange by exchange, with the unit's answers
// fed as it frames them.

#include <gtest/gtest.h>

#include <algorithm>

#include "simcard/report_wording.h"
#include "tests/support/harness.h"

namespace vardolin::testing {
namespace {

struct Phonebook : Harness {
  Phonebook() {
    state.CentreQueried = true;
    link.sender().SendDirect("ATE");
    Ok();  // the unit's answer to "ATE": the link is ready
    Forget();
  }
  void Fill() {
    for (int step = 1; step <= 17; ++step) phonebook.entries[step] = "+4206011111" + std::to_string(10 + step);
  }
};

TEST(LoadPBook, ReadsEntriesIntoTreeAndFieldsThenAsksForTheCentre) {
  Phonebook h;
  h.phonebook.entries[5] = "stale";
  h.phonebook.tree = {"9:OLD[1]"};
  h.sim.LoadPHONEClick();
  EXPECT_EQ(h.transcript, (Transcript{"send AT+CPBR=1,100\r\n"}));
  EXPECT_TRUE(h.phonebook.tree.empty());
  EXPECT_EQ(h.phonebook.entries[5], "");
  EXPECT_FALSE(h.state.DeviceReady);
  h.FeedSplit(
      "\r\n+CPBR: 1,\"112\",129,\"MASTER1\"\r\n"
      "\r\n+CPBR: 2,\"+420601234567\",145,\"TEST8\"\r\n"
      "\r\n+CPBR: 3,\"1234\",129,\"CRED\"\r\n"
      "\r\n+CPBR: 4,\"*101#\",129,\"IO\"\r\n"
      "\r\n+CPBR: 5,\"555\",129,\"master2\"\r\n"
      "\r\n+CPBR: 6,\"556\",129,\"MASTER3 \"\r\n"
      "\r\n+CPBR:  7 ,\" 99\",129,\"MASTER4\"\r\n"
      "\r\nOK\r\n",
      7);
  EXPECT_EQ(h.phonebook.tree,
            (std::vector<std::string>{"1:MASTER1[112]", "2:TEST8[+420601234567]", "3:CRED[1234]",
                                      "5:master2[555]", "6:MASTER3 [556]", "7:MASTER4[ 99]"}));
  EXPECT_EQ(h.phonebook.entries[1], "112");
  EXPECT_EQ(h.phonebook.entries[16], "+420601234567");
  EXPECT_EQ(h.phonebook.entries[17], "1234");
  EXPECT_EQ(h.phonebook.entries[2], "");  // "master2" is not MASTER2
  EXPECT_EQ(h.phonebook.entries[3], "");  // nor is "MASTER3 "
  EXPECT_EQ(h.phonebook.entries[4], " 99");  // the number is not trimmed
  // The read's OK frees the link and, with the flag cleared, asks once.
  EXPECT_TRUE(h.state.DeviceReady);
  EXPECT_EQ(h.Sent().back(), "AT+CSCA?\r\n");
}

// Type 145 says international: a module that leaves out the "+" of such a
// number has it put back, so the field and the next write keep it
// international.
TEST(LoadPBook, AnInternationalNumberKeepsItsPlus) {
  const struct {
    const char* line;
    const char* field;
  } cases[] = {
      {"+CPBR: 1,\"420601234567\",145,\"MASTER1\"", "+420601234567"},
      {"+CPBR: 1,\"+420601234567\",145,\"MASTER1\"", "+420601234567"},
      {"+CPBR: 1,\"420601234567\",129,\"MASTER1\"", "420601234567"},  // national
      {"+CPBR: 1,\"420601234567\", 145 ,\"MASTER1\"", "+420601234567"},
      {"+CPBR: 1,\"\",145,\"MASTER1\"", ""},
      {"+CPBR: 1,\"112\",161,\"MASTER1\"", "112"},
  };
  for (const auto& c : cases) {
    Phonebook h;
    h.sim.LoadPHONEClick();
    h.Answer(c.line);
    h.Ok();
    EXPECT_EQ(h.phonebook.entries[1], c.field) << c.line;
    EXPECT_EQ(h.phonebook.tree, std::vector<std::string>{"1:MASTER1[" + std::string(c.field) + "]"})
        << c.line;
  }
}

TEST(LoadPBook, DoesNothingWithoutPortAndStopsAWriteEvenWhenBusy) {
  Phonebook h;
  h.port.com_number = 0;
  h.state.PhonebookWriting = true;
  h.sim.LoadPHONEClick();
  EXPECT_TRUE(h.state.PhonebookWriting);
  EXPECT_TRUE(h.transcript.empty());

  Phonebook b;
  b.Fill();
  b.sim.SavePhoneClick();
  b.Ok();  // purge done: step 1 goes out, link busy
  b.Forget();
  b.sim.LoadPHONEClick();
  EXPECT_FALSE(b.state.PhonebookWriting);
  EXPECT_TRUE(b.transcript.empty());  // busy: no read starts
  EXPECT_EQ(b.phonebook.entries[1], "+420601111111");  // fields kept
  b.Ok();  // the answer to the write in flight moves nothing on
  EXPECT_EQ(b.Sent(), std::vector<std::string>{});
}

TEST(LoadPBook, TwoEntriesWithTheSameNameBothShowAndTheLastWins) {
  Phonebook h;
  h.sim.LoadPHONEClick();
  h.Answer("+CPBR: 1,\"111\",129,\"TEST1\"");
  h.Answer("+CPBR: 2,\"222\",129,\"TEST1\"");
  EXPECT_EQ(h.phonebook.tree, (std::vector<std::string>{"1:TEST1[111]", "2:TEST1[222]"}));
  EXPECT_EQ(h.phonebook.entries[9], "222");
}

TEST(LoadPBook, BadIndexFailsAfterTheNodeAndBeforeTheField) {
  Phonebook h;
  h.sim.LoadPHONEClick();
  h.Answer("+CPBR: x1,\"112\",129,\"MASTER1\"");
  ASSERT_EQ(h.errors.size(), 1u);
  EXPECT_EQ(h.phonebook.tree, (std::vector<std::string>{"x1:MASTER1[112]"}));
  EXPECT_EQ(h.phonebook.entries[1], "");
  // An unknown name with a bad index is shown and never converted.
  h.errors.clear();
  h.Answer("+CPBR: x2,\"5\",129,\"SHOP\"");
  EXPECT_TRUE(h.errors.empty());
}

TEST(SavePBook, PurgeSeventeenStepsThenTheReadNineteenCommandsInAll) {
  Phonebook h;
  h.Fill();
  h.phonebook.entries[3] = "";   // an empty field sends "AT" and writes nothing
  h.phonebook.entries[17] = "*22#";
  h.sim.SavePhoneClick();
  EXPECT_TRUE(h.state.DeviceReady);  // free until the purge's OK
  for (int i = 0; i < 18; ++i) h.FeedSplit("\r\nOK\r\n", 100 + i);
  Transcript expected = {"send AT^SPBD=SM\r\n"};
  for (int step = 1; step <= 17; ++step) {
    expected.push_back("pause 200");
    if (step == 3) {
      expected.push_back("send AT\r\n");
    } else if (step == 17) {
      expected.push_back("send AT+CPBW=,*22#,,\"CRED\"\r\n");
    } else {
      const std::string name = step <= 8 ? "MASTER" + std::to_string(step) : "TEST" + std::to_string(step - 8);
      expected.push_back("send AT+CPBW=," + h.phonebook.entries[step] + ",,\"" + name + "\"\r\n");
    }
  }
  expected.insert(expected.end(), {"pause 200", "pause 200", "send AT+CPBR=1,100\r\n"});
  EXPECT_EQ(h.transcript, expected);
  EXPECT_EQ(h.Sent().size(), 19u);
  EXPECT_FALSE(h.state.PhonebookWriting);
  EXPECT_FALSE(h.state.DeviceReady);
  EXPECT_EQ(h.phonebook.entries[1], "+420601111111");  // fields are not emptied
}

// A refused write ends its step at once: the next entry follows within the
// step's pause, as after an "OK", without waiting for some other answer.
TEST(SavePBook, RefusalEndsTheStepAndTheNextEntryFollowsAtOnce) {
  for (const char* refusal : {"ERROR", "+CME ERROR: 20", "+CMS ERROR: 500"}) {
    Phonebook h;
    h.Fill();
    h.sim.SavePhoneClick();
    h.Ok();
    h.Forget();
    h.Answer(refusal);  // MASTER1 refused
    EXPECT_EQ(h.transcript, (Transcript{"pause 200", "send AT+CPBW=,+420601111112,,\"MASTER2\"\r\n"}))
        << refusal;
    EXPECT_EQ(h.state.StepIndex, 2) << refusal;
  }
}

TEST(SavePBook, RefusedWhileBusyOrWithoutPort) {
  Phonebook h;
  h.state.DeviceReady = false;
  h.sim.SavePhoneClick();
  h.state.DeviceReady = true;
  h.port.com_number = 0;
  h.sim.SavePhoneClick();
  EXPECT_TRUE(h.transcript.empty());
  EXPECT_FALSE(h.state.PhonebookWriting);
}

// A second click while the purge waits starts over, and the first run is
// reported as stopped rather than dropped without a word.
// A second click while the save runs (its purge not yet answered) starts
// nothing: a second purge would erase what the first run writes. It is
// said, and the first run goes on; the entries take no edits meanwhile.
TEST(SavePBook, ASecondClickWhileItRunsIsIgnoredAndSaid) {
  Phonebook h;
  h.Fill();
  h.sim.SavePhoneClick();
  EXPECT_EQ(h.sequences.locked, (std::pair<bool, bool>{true, false}));
  h.Forget();
  h.sim.SavePhoneClick();
  EXPECT_TRUE(h.transcript.empty());
  EXPECT_TRUE(h.sequences.reports.empty());
  ASSERT_EQ(h.sequences.ignored.size(), 1u);
  EXPECT_EQ(h.sequences.ignored[0].first, Button::kSavePhonebook);
  EXPECT_EQ(h.sequences.ignored[0].second, IgnoredBecause::kSequenceRuns);
  EXPECT_TRUE(h.engine.sim().SequenceRuns());
  EXPECT_EQ(WordIgnored(Button::kSavePhonebook, IgnoredBecause::kSequenceRuns, DesignNames()),
            "Save PBook: another sequence is still running; wait for its end.");
}

// Each button says why a click started nothing.
TEST(DeviceButtons, AClickThatStartsNothingSaysWhy) {
  Phonebook h;
  h.port.com_number = 0;
  h.sim.LoadPHONEClick();
  h.port.com_number = 1;
  h.state.DeviceReady = false;
  h.sim.ButtonLoadSMSClick();
  h.state.DeviceReady = true;
  h.sim.ButtonDeletePhoneClick();  // nothing chosen in the tree
  h.phonebook.tree = {"x:MASTER1[1]"};
  h.phonebook.selected = 0;
  h.sim.ButtonDeletePhoneClick();
  h.sim.LoadPHONEClick();
  h.sim.ButtonSaveSMSClick();  // the read still answers
  EXPECT_EQ(h.sequences.ignored,
            (std::vector<std::pair<Button, IgnoredBecause>>{
                {Button::kLoadPhonebook, IgnoredBecause::kNoPort},
                {Button::kLoadSms, IgnoredBecause::kUnitBusy},
                {Button::kDeleteEntry, IgnoredBecause::kNothingSelected},
                {Button::kDeleteEntry, IgnoredBecause::kNotALocation},
                {Button::kSaveSms, IgnoredBecause::kReadRuns}}));
}

// The SMS write phase leaves the link free between its commands and owns
// StepIndex: Save PBook waits for it, unless it has stalled, which it then
// ends with its report before the purge goes out.
TEST(SavePBook, WaitsForTheSmsWritePhaseAndEndsAStalledOne) {
  Phonebook h;
  for (int slot = 1; slot <= 6; ++slot) h.sms.recipients[slot] = "+42060100000" + std::to_string(slot);
  h.sim.ButtonSaveSMSClick();
  for (int i = 0; i < 6; ++i) h.Ok();  // the deletions
  h.Feed("\r\n> ");
  h.Answer("+CMGW: 1");
  h.Ok();
  ASSERT_TRUE(h.state.SmsWritePending);
  ASSERT_TRUE(h.state.DeviceReady);
  h.Forget();
  h.sim.SavePhoneClick();
  EXPECT_TRUE(h.transcript.empty());
  EXPECT_EQ(h.state.StepIndex, 2);
  // A line keeps coming in (so nothing is given up as lost), and slot 2's
  // prompt never comes.
  for (int tick = 0; tick < kStallTicks; ++tick) {
    h.Feed("x");
    h.engine.Tick();
  }
  h.Forget();
  h.sim.SavePhoneClick();
  // The write the unit never answered is given up; the question the timer
  // asked meanwhile goes first, and the purge behind it.
  EXPECT_EQ(h.Sent(), std::vector<std::string>{"AT+CREG?\r\n"});
  ASSERT_EQ(h.state.Awaited.held().size(), 1u);
  EXPECT_EQ(h.state.Awaited.held().front().text, "AT^SPBD=SM");
  h.Answer("+CREG: 0,1");
  h.Ok();
  EXPECT_EQ(h.Sent(), (std::vector<std::string>{"AT+CREG?\r\n", "AT^SPBD=SM\r\n"}));
  EXPECT_FALSE(h.state.SmsWritePending);
  ASSERT_EQ(h.sequences.reports.size(), 1u);
  EXPECT_TRUE(h.sequences.reports.front().interrupted);
  EXPECT_EQ(h.sequences.reports.front().ProblemTexts().front(),
            "interrupted at step 8 of 13 (writing slot 2): stopped by Save PBook");
}

// One command on the line at a time: a question the timer asks during the
// save goes out at the purge's "OK", and the first write waits behind it.
// Load PBook stops the save then (the busy link starts no read): the write
// that was held never goes out, and the report says the purge took it.
TEST(SavePBook, AStepHeldWhenTheSaveIsStoppedNeverGoesOut) {
  Phonebook h;
  h.Fill();
  h.sim.SavePhoneClick();
  h.state.StallTicks = 9;
  h.engine.Tick();  // "AT+CREG?", held behind the purge
  EXPECT_EQ(h.Sent(), std::vector<std::string>{"AT^SPBD=SM\r\n"});
  h.Ok();  // the purge
  EXPECT_EQ(h.Sent(), (std::vector<std::string>{"AT^SPBD=SM\r\n", "AT+CREG?\r\n"}));
  ASSERT_EQ(h.state.Awaited.held().size(), 1u);
  EXPECT_EQ(h.state.Awaited.held().front().text, "AT+CPBW=,+420601111111,,\"MASTER1\"");
  h.sim.LoadPHONEClick();
  h.Answer("+CREG: 0,1");
  h.Ok();
  const std::vector<std::string> sent = h.Sent();
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                          [](const std::string& s) { return s.rfind("AT+CPBW=", 0) == 0; }),
            0);
  ASSERT_EQ(h.sequences.reports.size(), 1u);
  const SequenceReport& report = h.sequences.reports.front();
  EXPECT_TRUE(report.interrupted);
  EXPECT_EQ(report.items[0].outcome, Outcome::kErased) << report.Details();
}

TEST(DeletePNum, DeletesThenReadsAndOnlyTheReadsOkFreesTheLink) {
  Phonebook h;
  h.Fill();
  h.phonebook.tree = {"3:MASTER2[112]", "4:TEST1[5]"};
  h.phonebook.selected = 0;
  h.sim.ButtonDeletePhoneClick();
  // The read waits for the deletion's result.
  EXPECT_EQ(h.transcript, (Transcript{"send AT+CPBW=3\r\n", "pause 200"}));
  EXPECT_TRUE(h.phonebook.tree.empty());
  EXPECT_EQ(h.phonebook.entries[1], "");
  h.Ok();  // the deletion's OK
  EXPECT_EQ(h.transcript,
            (Transcript{"send AT+CPBW=3\r\n", "pause 200", "send AT+CPBR=1,100\r\n"}));
  EXPECT_FALSE(h.state.DeviceReady);
  h.Answer("+CPBR: 4,\"5\",129,\"TEST1\"");
  EXPECT_EQ(h.phonebook.entries[9], "5");
  h.Ok();
  EXPECT_TRUE(h.state.DeviceReady);
}

TEST(DeletePNum, IndexTakenBeforeTheColonTrimmedAndOnlyWhenDecimal) {
  const struct {
    const char* node;
    const char* sent;  // nullptr: nothing may be sent
  } cases[] = {
      {" 12 :MASTER1[112]", "AT+CPBW=12\r\n"},
      {"7:x:y[1]", "AT+CPBW=7\r\n"},
      {"1;+CPBW=2:X[1]", nullptr},  // a value from the unit must not append commands
      {"1\r\nAT^SPBD=SM:X[]", nullptr},
      {"abc:X[1]", nullptr},
      {"-1:X[1]", nullptr},
      {"no colon", nullptr},
      {":X[1]", nullptr},
  };
  for (const auto& c : cases) {
    Phonebook h;
    h.phonebook.tree = {c.node};
    h.phonebook.selected = 0;
    h.sim.ButtonDeletePhoneClick();
    if (c.sent) {
      ASSERT_FALSE(h.Sent().empty()) << c.node;
      EXPECT_EQ(h.Sent().front(), c.sent) << c.node;
    } else {
      EXPECT_TRUE(h.transcript.empty()) << c.node;
      EXPECT_EQ(h.phonebook.tree.size(), 1u) << c.node;
    }
  }
}

TEST(DeletePNum, NeedsASelectedNodeAndAPortButNotAFreeLink) {
  Phonebook h;
  h.phonebook.tree = {"3:MASTER2[112]"};
  h.sim.ButtonDeletePhoneClick();  // nothing selected
  h.phonebook.selected = 0;
  h.sim.EntryClick();  // a click into an entry edit clears the selection
  h.sim.ButtonDeletePhoneClick();
  h.phonebook.selected = 0;
  h.port.com_number = 0;
  h.sim.ButtonDeletePhoneClick();
  EXPECT_TRUE(h.transcript.empty());
  h.port.com_number = 1;
  h.state.DeviceReady = false;
  h.sim.ButtonDeletePhoneClick();
  // The deletion, and the read held behind it.
  EXPECT_EQ(h.Sent().size(), 1u);
  EXPECT_EQ(h.state.Awaited.held().size(), 1u);
}

TEST(DeletePNum, RefusedWhileThePhonebookWriteRuns) {
  Phonebook h;
  h.Fill();
  h.phonebook.tree = {"3:MASTER2[112]"};
  h.phonebook.selected = 0;
  h.sim.SavePhoneClick();
  h.Forget();
  h.sim.ButtonDeletePhoneClick();
  EXPECT_TRUE(h.transcript.empty());
  EXPECT_EQ(h.phonebook.entries[1], "+420601111111");
}

}  // namespace
}  // namespace vardolin::testing
