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
  h.FeedSplit(
      "\r\n+CMGL: 1,\"STO UNSENT\",\"+420601\",,\r\n Credit please\r\n"
      "\r\n+CMGL: 7,\"STO UNSENT\",\"+420607\",,\r\n Far slot\r\n"
      "\r\n+CMGL: 3,\"STO UNSENT\",\"+420603\",,\r\n\r\n"
      "\r\n+CMGL: 0,\"STO UNSENT\",\"+420600\",,\r\nZero\r\n"
      "\r\nOK\r\n",
      3);
  EXPECT_EQ(h.sms.recipients[1], "+420601");
  EXPECT_EQ(h.sms.texts[1], " Credit please");
  EXPECT_EQ(h.sms.recipients[3], "+420603");
  EXPECT_EQ(h.sms.texts[3], "");  // empty text line: slot text stays empty
  EXPECT_EQ(h.sms.recipients[6], "");
  // One memo line per message; the empty text lets the next header run on.
  EXPECT_EQ(h.sms.memo,
            " 1,\"STO UNSENT\",\"+420601\",,\" Credit please\"\r\n"
            " 7,\"STO UNSENT\",\"+420607\",,\" Far slot\"\r\n"
            " 3,\"STO UNSENT\",\"+420603\",, 0,\"STO UNSENT\",\"+420600\",,\"Zero\"\r\n");
  EXPECT_TRUE(h.state.DeviceReady);
  EXPECT_FALSE(h.state.SmsTextExpected);
}

TEST(LoadSMSs, TextLineThatIsAnAnswerMarkerIsTakenByItsRecogniser) {
  Sms h;
  h.sim.ButtonLoadSMSClick();
  // A module sends the text line right behind its header, with no empty line.
  h.Feed("\r\n+CMGL: 2,\"STO UNSENT\",\"+420602\",,\r\n");
  h.Feed("+CSQ: 20,99\r\n");  // taken as a signal line, not as the text
  EXPECT_EQ(h.state.SignalLevel, 20);
  EXPECT_TRUE(h.state.SmsTextExpected);
  h.Feed(" real text\r\n");
  EXPECT_EQ(h.sms.texts[2], " real text");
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

TEST(SaveSMSs, StorageIndexChoosesTheNextSlot) {
  const struct {
    const char* answer;
    int step_after;
    const char* sent;  // nullptr: nothing
  } cases[] = {
      {"+CMGW: 3", 4, "AT+CMGW=+420601000004\r\n"},
      {"+CMGW:  1 ", 2, "AT+CMGW=+420601000002\r\n"},
      {"+CMGW: 0", 1, nullptr},     // index 0: nothing more is sent
      {"+CMGW: -4", -3, nullptr},
      {"+CMGW: 6", 0, "AT+CMGL=ALL\r\n"},  // 6 or more ends the write phase
      {"+CMGW: 29", 0, "AT+CMGL=ALL\r\n"},
  };
  for (const auto& c : cases) {
    Sms h;
    h.FillSlots();
    h.state.SmsWritePending = true;
    h.Answer(c.answer);
    EXPECT_EQ(h.state.StepIndex, c.step_after) << c.answer;
    if (c.sent) {
      EXPECT_EQ(h.Sent(), std::vector<std::string>{c.sent}) << c.answer;
    } else {
      EXPECT_TRUE(h.Sent().empty()) << c.answer;
    }
  }
}

TEST(SaveSMSs, NoPromptAfterAnErrorStopsTheWritePhaseSilently) {
  Sms h;
  h.FillSlots();
  h.sim.ButtonSaveSMSClick();
  for (int i = 0; i < 6; ++i) h.Ok();
  h.Answer("+CMS ERROR: 322");
  h.Forget();
  h.Ok();  // another command's OK moves nothing
  EXPECT_TRUE(h.transcript.empty());
  EXPECT_TRUE(h.state.SmsWritePending);
  EXPECT_EQ(h.sms.texts[1], " Text of slot 1");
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
  h.state.SmsTextExpected = true;
  h.state.StepIndex = 9;
  h.Feed("t\r");
  EXPECT_EQ(h.sms.memo, "a\r\nb\r\nc\"t\"\r\n");
}

}  // namespace
}  // namespace vardolin::testing
