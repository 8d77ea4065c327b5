// The SMS slot sequences: list, delete, and the write phase driven by the
// prompt and the storage answers.

#include <gtest/gtest.h>

#include "tests/support/harness.h"

namespace vardolin::testing {
namespace {

struct Sms : Harness {
  Sms() {
    state.CentreQueried = true;
    Ok();
    Forget();
  }
  void FillSlots() {
    for (int slot = 1; slot <= 6; ++slot) {
      sms.recipients[slot] = "+42060100000" + std::to_string(slot);
      sms.texts[slot] = " Text of slot " + std::to_string(slot);
    }
  }
};

TEST(LoadSMSs, ListFillsSlotsAndMemo) {
  Sms h;
  h.FillSlots();
  h.sms.memo = "old";
  h.sim.ButtonLoadSMSClick();
  EXPECT_EQ(h.transcript, (Transcript{"send AT+CMGL=ALL\r\n"}));
  EXPECT_EQ(h.sms.memo, "");
  EXPECT_EQ(h.sms.recipients[1], "");
  EXPECT_EQ(h.sms.texts[6], "");
  EXPECT_FALSE(h.state.DeviceReady);
  // The unit lists its messages in ascending index order.
  h.FeedSplit(
      "\r\n+CMGL: 0,\"STO UNSENT\",\"+420600\",,\r\nZero\r\n"
      "\r\n+CMGL: 1,\"STO UNSENT\",\"+420601\",,\r\n Credit please\r\n"
      "\r\n+CMGL: 3,\"STO UNSENT\",\"+420603\",,\r\n\r\n"
      "\r\n+CMGL: 7,\"STO UNSENT\",\"+420607\",,\r\n Far slot\r\n"
      "\r\nOK\r\n",
      3);
  EXPECT_EQ(h.sms.recipients[1], "+420601");
  EXPECT_EQ(h.sms.texts[1], " Credit please");
  EXPECT_EQ(h.sms.recipients[3], "+420603");
  EXPECT_EQ(h.sms.texts[3], "");  // empty text line: slot text stays empty
  EXPECT_EQ(h.sms.recipients[6], "");
  // One memo line per message; the empty text lets the next header run on.
  EXPECT_EQ(h.sms.memo,
            " 0,\"STO UNSENT\",\"+420600\",,\"Zero\"\r\n"
            " 1,\"STO UNSENT\",\"+420601\",,\" Credit please\"\r\n"
            " 3,\"STO UNSENT\",\"+420603\",, 7,\"STO UNSENT\",\"+420607\",,\" Far slot\"\r\n");
  EXPECT_TRUE(h.state.DeviceReady);
  EXPECT_FALSE(h.state.SmsTextExpected);
}

// The line after a header is that message's text, whatever it holds: a
// received text cannot pass for one of the unit's answers.
TEST(LoadSMSs, LineAfterAHeaderIsTextWhateverItHolds) {
  for (const char* text : {"+CSQ: 20,99", "OK", "+CMGW: 9", "+CPBR: 1,\"+999\",129,\"MASTER1\"",
                           "+CSCA: \"+999\",145", "+CREG: 0,1", "ERROR"}) {
    Sms h;
    h.state.SignalLevel = 7;
    h.sim.ButtonLoadSMSClick();
    // A module sends the text line right behind its header, with no empty line.
    h.Feed("\r\n+CMGL: 2,\"REC READ\",\"+420602\",,\r\n");
    h.Feed(std::string(text) + "\r\n");
    EXPECT_EQ(h.sms.texts[2], text) << text;
    EXPECT_EQ(h.state.SignalLevel, 7) << text;
    EXPECT_FALSE(h.state.DeviceReady) << text;  // the listing still runs
    EXPECT_TRUE(h.Sent().size() == 1) << text;  // nothing sent in answer
  }
}

TEST(LoadSMSs, BadHeaderIndexFailsAfterTheMemoGotTheHeader) {
  Sms h;
  h.sim.ButtonLoadSMSClick();
  h.Answer("+CMGL: a,\"STO UNSENT\",\"+420602\",,");
  ASSERT_EQ(h.errors.size(), 1u);
  EXPECT_EQ(h.sms.memo, " a,\"STO UNSENT\",\"+420602\",,");
  EXPECT_FALSE(h.state.SmsTextExpected);
}

TEST(SaveSMSs, SixDeletionsSixWritesThenTheList) {
  Sms h;
  h.FillSlots();
  h.sim.ButtonSaveSMSClick();
  EXPECT_TRUE(h.state.DeviceReady);  // free until the first OK
  std::string unit;
  for (int i = 0; i < 6; ++i) unit += "\r\nOK\r\n";
  h.FeedSplit(unit, 11);
  for (int slot = 1; slot <= 6; ++slot) {
    h.FeedSplit("\r\n> ", 20 + slot);
    h.FeedSplit("\r\n+CMGW: " + std::to_string(slot) + "\r\n\r\nOK\r\n", 30 + slot);
  }
  Transcript expected = {"send AT+CMGD=1\r\n"};
  for (int n = 2; n <= 6; ++n) {
    expected.push_back("pause 100");
    expected.push_back("send AT+CMGD=" + std::to_string(n) + "\r\n");
  }
  expected.push_back("pause 100");
  for (int slot = 1; slot <= 6; ++slot) {
    if (slot > 1) expected.push_back("pause 200");
    expected.push_back("send AT+CMGW=+42060100000" + std::to_string(slot) + "\r\n");
    expected.push_back("send  Text of slot " + std::to_string(slot) + "\x1a");
  }
  expected.insert(expected.end(), {"pause 100", "send AT+CMGL=ALL\r\n"});
  EXPECT_EQ(h.transcript, expected);
  EXPECT_FALSE(h.state.SmsWritePending);
  EXPECT_EQ(h.state.StepIndex, 0);
  EXPECT_EQ(h.sms.recipients[1], "");  // emptied for the list to refill
}

// A listing still answering when a sequence starts (its "OK" taken by an
// earlier command) fills slots by the listed index and never moves the
// sequence's own step, whatever index it names.
TEST(SaveSMSs, LateListingNeverMovesTheStep) {
  for (const char* index : {"9", "2147483647", "3"}) {
    Sms h;
    h.sim.ButtonLoadSMSClick();
    h.FillSlots();  // the technician's values, typed while the list runs
    h.state.DeviceReady = true;  // an "OK" the link took for another command
    h.sim.ButtonSaveSMSClick();
    ASSERT_TRUE(h.state.SmsDeleting);
    ASSERT_EQ(h.state.StepIndex, 1);
    h.Answer(std::string("+CMGL: ") + index + ",\"REC READ\",\"+420601001001\",,");
    h.Answer("late text");
    EXPECT_EQ(h.state.StepIndex, 1) << index;
    for (int i = 0; i < 6; ++i) h.Ok();
    EXPECT_EQ(h.Sent().back(), "AT+CMGW=+420601000001\r\n") << index;
    EXPECT_TRUE(h.errors.empty()) << index;
  }
}

TEST(DeleleSMSs, DeletesIndicesOneToSixAndListsNothing) {
  Sms h;
  h.FillSlots();
  h.sim.ButtonDeleteSMSClick();
  EXPECT_FALSE(h.state.DeviceReady);
  EXPECT_EQ(h.sms.texts[1], "");
  for (int i = 0; i < 6; ++i) h.Ok();
  Transcript expected = {"send AT+CMGD=1\r\n"};
  for (int n = 2; n <= 6; ++n) {
    expected.push_back("pause 100");
    expected.push_back("send AT+CMGD=" + std::to_string(n) + "\r\n");
  }
  expected.push_back("pause 100");
  EXPECT_EQ(h.transcript, expected);
  EXPECT_FALSE(h.state.SmsDeleting);
  EXPECT_TRUE(h.state.DeviceReady);
  h.Ok();
  EXPECT_EQ(h.Sent().size(), 6u);
}

// The text just written belongs to the slot whose text was sent, wherever
// the unit stored it: the next slot is always the one after it, and the
// index the unit names is only recorded.
TEST(SaveSMSs, StoredTextBelongsToTheSlotWhoseTextWasSent) {
  const struct {
    const char* answer;
    int slot;
    const char* sent;
  } cases[] = {
      {"+CMGW: 3", 3, "AT+CMGW=+420601000004\r\n"},
      {"+CMGW:  1 ", 3, "AT+CMGW=+420601000004\r\n"},  // stored lower: still slot 4 next
      {"+CMGW: 0", 1, "AT+CMGW=+420601000002\r\n"},
      {"+CMGW: -4", 2, "AT+CMGW=+420601000003\r\n"},
      {"+CMGW: 2147483647", 5, "AT+CMGW=+420601000006\r\n"},  // no arithmetic on it
      {"+CMGW: 29", 6, "AT+CMGL=ALL\r\n"},                     // the last slot ends the phase
  };
  for (const auto& c : cases) {
    Sms h;
    h.FillSlots();
    h.state.SmsWritePending = true;
    h.state.SmsStoreAwaited = true;
    h.state.StepIndex = c.slot;
    h.Answer(c.answer);
    EXPECT_EQ(h.Sent(), std::vector<std::string>{c.sent}) << c.answer;
    EXPECT_TRUE(h.errors.empty()) << c.answer;
  }
}

TEST(SaveSMSs, RefusedMessageIsReportedAndTheNextSlotFollowsAtOnce) {
  Sms h;
  h.FillSlots();
  h.sim.ButtonSaveSMSClick();
  for (int i = 0; i < 6; ++i) h.Ok();
  h.Forget();
  h.Answer("+CMS ERROR: 322");  // slot 1 refused at its "AT+CMGW="
  EXPECT_EQ(h.transcript, (Transcript{"pause 200", "send AT+CMGW=+420601000002\r\n"}));
  EXPECT_TRUE(h.state.SmsWritePending);
  EXPECT_TRUE(h.state.DeviceReady);
  h.Feed("\r\n> ");
  EXPECT_EQ(h.Sent().back(), " Text of slot 2\x1a");
}

TEST(SmsButtons, RefusedWhenBusyWithoutPortOrDuringThePhonebookWrite) {
  for (int variant = 0; variant < 3; ++variant) {
    Sms h;
    if (variant == 0) h.state.DeviceReady = false;
    if (variant == 1) h.port.com_number = 0;
    if (variant == 2) h.state.PhonebookWriting = true;
    h.FillSlots();
    h.sim.ButtonLoadSMSClick();
    h.sim.ButtonSaveSMSClick();
    h.sim.ButtonDeleteSMSClick();
    EXPECT_TRUE(h.transcript.empty()) << variant;
    EXPECT_EQ(h.sms.texts[1], " Text of slot 1") << variant;
  }
}

TEST(SmsMemo, LoneLineBreaksBecomePairs) {
  Sms h;
  h.sms.memo = "a\nb\rc";
  h.state.SmsListing = true;
  h.state.SmsTextExpected = true;
  h.state.StepIndex = 9;
  h.Feed("t\r");
  EXPECT_EQ(h.sms.memo, "a\r\nb\r\nc\"t\"\r\n");
}

}  // namespace
}  // namespace vardolin::testing
