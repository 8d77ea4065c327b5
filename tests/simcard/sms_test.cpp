// The SMS slot sequences: list, delete, and the write phase driven by the
// prompt and the storage answers.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/harness.h"

namespace vardolin::testing {
namespace {

struct Sms : Harness {
  Sms() {
    state.CentreQueried = true;
    link.sender().SendDirect("ATE");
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

// Load SMSs asks the unit for each text's length first ("AT+CSDH=1"),
// then lists; what a usable listing holds goes to the memo and the slots.
TEST(LoadSMSs, ListFillsSlotsAndMemo) {
  for (const bool counted : {true, false}) {
    SCOPED_TRACE(counted ? "lengths given" : "no lengths");
    Sms h;
    h.FillSlots();
    h.sms.memo = "old";
    h.sim.ButtonLoadSMSClick();
    EXPECT_EQ(h.transcript, (Transcript{"send AT+CSDH=1\r\n"}));
    EXPECT_EQ(h.sms.memo, "");
    EXPECT_EQ(h.sms.recipients[1], "");
    EXPECT_EQ(h.sms.texts[6], "");
    EXPECT_FALSE(h.state.DeviceReady);
    if (counted) {
      h.Ok();
    } else {
      h.Answer("ERROR");  // a unit that does not take it is listed all the same
    }
    EXPECT_EQ(h.Sent().back(), "AT+CMGL=ALL\r\n");
    EXPECT_FALSE(h.state.DeviceReady);
    const auto header = [&](int index, const char* number, std::size_t length) {
      return std::string("\r\n+CMGL: ") + std::to_string(index) + ",\"STO UNSENT\",\"" + number +
             "\",," + (counted ? ",129," + std::to_string(length) : std::string()) + "\r\n";
    };
    // The unit lists its messages in ascending index order.
    h.FeedSplit(header(0, "+420600", 4) + "Zero\r\n" + header(1, "+420601", 14) +
                    " Credit please\r\n" + header(3, "+420603", 0) + "\r\n" +
                    header(7, "+420607", 9) + " Far slot\r\n" + "\r\nOK\r\n",
                3);
    EXPECT_EQ(h.sms.recipients[1], "+420601");
    EXPECT_EQ(h.sms.texts[1], " Credit please");
    EXPECT_EQ(h.sms.recipients[3], "+420603");
    EXPECT_EQ(h.sms.texts[3], "");  // empty text: slot text stays empty
    EXPECT_EQ(h.sms.recipients[6], "");
    // One memo line per message, the header as the unit sends it without
    // the lengths; the empty text lets the next header run on.
    EXPECT_EQ(h.sms.memo,
              " 0,\"STO UNSENT\",\"+420600\",,\"Zero\"\r\n"
              " 1,\"STO UNSENT\",\"+420601\",,\" Credit please\"\r\n"
              " 3,\"STO UNSENT\",\"+420603\",, 7,\"STO UNSENT\",\"+420607\",,\" Far slot\"\r\n");
    EXPECT_TRUE(h.state.DeviceReady);
    EXPECT_FALSE(h.state.SmsTextExpected);
    EXPECT_TRUE(h.sms.refused.empty());
  }
}

// The text of a header that gave its length is exactly that many bytes,
// whatever they hold: line ends, a line that looks like a header of any
// index, the final result. The log shows them line by line.
TEST(LoadSMSs, ACountedTextIsTextWhateverItHolds) {
  const std::string forged =
      "x\r\n+CMGL: 5,\"REC READ\",\"+999777\",,\"24/05/01,10:15:00+08\",145,5\r\n Pay\r\nOK";
  Sms h;
  h.sim.ButtonLoadSMSClick();
  h.Ok();
  h.FeedSplit("\r\n+CMGL: 1,\"REC READ\",\"+999000\",,\"24/05/01,10:15:00+08\",145," +
                  std::to_string(forged.size()) + "\r\n" + forged + "\r\n" +
                  "\r\n+CMGL: 2,\"STO UNSENT\",\"+420602\",,,145,7\r\n Lift 2\r\n" +
                  "\r\nOK\r\n",
              9);
  EXPECT_EQ(h.sms.recipients[1], "+999000");
  EXPECT_EQ(h.sms.texts[1], "x");
  EXPECT_EQ(h.sms.recipients[2], "+420602");
  EXPECT_EQ(h.sms.texts[2], " Lift 2");
  EXPECT_EQ(h.sms.recipients[5], "");
  EXPECT_FALSE(h.state.SmsListing);
  EXPECT_TRUE(h.state.DeviceReady);
  EXPECT_TRUE(h.sms.refused.empty());
  // Every line of the text is in the log, once: beside the one in the text,
  // the answers to "ATE", "AT+CSDH=1" and the listing.
  EXPECT_EQ(std::count(h.log.lines.begin(), h.log.lines.end(), " Pay"), 1);
  EXPECT_EQ(std::count(h.log.lines.begin(), h.log.lines.end(), "OK"), 4);
}

// A listing the unit frames wrongly is not used: nothing is filled, and the
// technician is told which message looked wrong.
TEST(LoadSMSs, AListingThatLooksWrongFillsNothing) {
  const struct {
    const char* unit;
    const char* told;
  } cases[] = {
      {"\r\n+CMGL: 3,\"STO UNSENT\",\"+420603\",,\r\n three\r\n"
       "\r\n+CMGL: 2,\"STO UNSENT\",\"+420602\",,\r\n two\r\n",
       "message 2 was listed after message 3"},
      {"\r\n+CMGL: 2,\"STO UNSENT\",\"+420602\",,\r\n two\r\n"
       "\r\n+CMGL: 2,\"STO UNSENT\",\"+420602\",,\r\n again\r\n",
       "message 2 was listed after message 2"},
      {"\r\n+CMGL: 2,\"STO UNSENT\",\"+420602\",,\r\n two\r\n and more\r\n",
       "a line after message 2 is neither a message nor the end of the list"},
      {"\r\n+CMGL: 2,\"STO UNSENT\",\"+420602\",,,129,3\r\n two\r\n",
       "the text of message 2 is longer than the unit said"},
      {"\r\n+CMGL: 2,\"STO UNSENT\",\"+420602\",,,129,5000\r\n two\r\n",
       "message 2 said its text is 5000 characters long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.told);
    Sms h;
    h.FillSlots();
    h.sim.ButtonLoadSMSClick();
    h.Ok();
    h.Feed(std::string(c.unit) + "\r\nOK\r\n");
    EXPECT_EQ(h.sms.refused, std::vector<std::string>{"The SIM's message list looked wrong (" +
                                                      std::string(c.told) +
                                                      "): nothing was taken from it."});
    for (int slot = 1; slot <= 6; ++slot) EXPECT_EQ(h.sms.recipients[slot], "") << slot;
    EXPECT_EQ(h.sms.memo, "");
    EXPECT_TRUE(h.sim.LastListing().empty());
    EXPECT_TRUE(h.state.DeviceReady);
  }
}

// Without lengths, the line after a header is that message's text,
// whatever it holds: a received text cannot pass for one of the unit's
// answers.
TEST(LoadSMSs, LineAfterAHeaderIsTextWhateverItHolds) {
  for (const char* text : {"+CSQ: 20,99", "OK", "+CMGW: 9", "+CPBR: 1,\"+999\",129,\"MASTER1\"",
                           "+CSCA: \"+999\",145", "+CREG: 0,1", "ERROR"}) {
    Sms h;
    h.state.SignalLevel = 7;
    h.sim.ButtonLoadSMSClick();
    h.Answer("ERROR");  // no lengths
    // A module sends the text line right behind its header, with no empty line.
    h.Feed("\r\n+CMGL: 2,\"REC READ\",\"+420602\",,\r\n");
    h.Feed(std::string(text) + "\r\n");
    EXPECT_EQ(h.state.SignalLevel, 7) << text;
    EXPECT_FALSE(h.state.DeviceReady) << text;  // the listing still runs
    EXPECT_TRUE(h.Sent().size() == 2) << text;  // nothing sent in answer
    h.Ok();
    EXPECT_EQ(h.sms.texts[2], text) << text;
  }
}

// Unsolicited lines between two messages are what they are: a ring, a
// signal line; they change no slot.
TEST(LoadSMSs, UnsolicitedLinesBetweenMessagesChangeNoSlot) {
  for (const bool counted : {true, false}) {
    Sms h;
    h.supervision.moni = true;
    h.sim.ButtonLoadSMSClick();
    h.Ok();
    const std::string lengths = counted ? ",129,4" : "";
    h.Feed("\r\n+CMGL: 1,\"STO UNSENT\",\"+420601\",," + lengths + "\r\n one\r\n"
           "\r\nRING\r\n\r\n+CSQ: 23,99\r\n"
           "\r\n+CMGL: 2,\"STO UNSENT\",\"+420602\",," + lengths + "\r\n two\r\n"
           "\r\nRING\r\n\r\nOK\r\n");
    EXPECT_EQ(h.sms.texts[1], " one") << counted;
    EXPECT_EQ(h.sms.texts[2], " two") << counted;
    EXPECT_TRUE(h.sms.refused.empty()) << counted;
    EXPECT_EQ(h.state.SignalLevel, 23) << counted;
  }
}

TEST(LoadSMSs, BadHeaderIndexFailsAndTheListingIsNotUsed) {
  Sms h;
  h.sim.ButtonLoadSMSClick();
  h.Ok();
  h.Answer("+CMGL: a,\"STO UNSENT\",\"+420602\",,");
  ASSERT_EQ(h.errors.size(), 1u);
  h.Feed(" text\r\n\r\nOK\r\n");
  EXPECT_EQ(h.sms.refused.size(), 1u);
  EXPECT_EQ(h.sms.memo, "");
  EXPECT_FALSE(h.state.SmsTextExpected);
}

TEST(SaveSMSs, SixDeletionsSixWritesThenTheList) {
  Sms h;
  h.FillSlots();
  h.sim.ButtonSaveSMSClick();
  EXPECT_TRUE(h.state.DeviceReady);  // free until the first OK
  // Each answer comes after its command, in pieces.
  for (int i = 0; i < 6; ++i) h.FeedSplit("\r\nOK\r\n", 11 + i);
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
  // The closing list: the lengths asked first, the list at their "OK".
  expected.insert(expected.end(), {"pause 100", "send AT+CSDH=1\r\n"});
  EXPECT_EQ(h.transcript, expected);
  h.Ok();
  EXPECT_EQ(h.Sent().back(), "AT+CMGL=ALL\r\n");
  EXPECT_FALSE(h.state.SmsWritePending);
  EXPECT_EQ(h.state.StepIndex, 0);
  EXPECT_EQ(h.sms.recipients[1], "");  // emptied for the list to refill
}

// The closing list of Save SMSs goes out at the last message's "OK" and
// holds the link until it has ended: a sequence started meanwhile would mix
// its answers with the list's. The buttons wait for the list to end.
TEST(SmsButtons, WaitForAListingThatIsStillAnswering) {
  Sms h;
  h.FillSlots();
  h.sim.ButtonSaveSMSClick();
  for (int i = 0; i < 6; ++i) h.Ok();
  for (int slot = 1; slot <= 6; ++slot) {
    h.Feed("\r\n> ");
    h.Answer("+CMGW: " + std::to_string(slot));
    h.Ok();
  }
  ASSERT_TRUE(h.state.SmsListPending);
  h.Forget();
  h.sim.ButtonDeleteSMSClick();
  h.sim.ButtonSaveSMSClick();
  h.sim.ButtonLoadSMSClick();
  h.sim.SavePhoneClick();
  h.sim.LoadPHONEClick();
  EXPECT_TRUE(h.transcript.empty());
  h.Ok();  // "AT+CSDH=1"
  h.Answer("+CMGL: 1,\"STO UNSENT\",\"+420601000001\",,");
  h.Feed(" Text of slot 1\r\n");
  h.Ok();
  EXPECT_FALSE(h.state.SmsListing);
  h.Forget();
  h.sim.ButtonDeleteSMSClick();
  EXPECT_EQ(h.Sent(), std::vector<std::string>{"AT+CMGD=1\r\n"});
}

// Delele SMSs deletes indices 1 to 6, then lists what is left: a unit that
// answers "OK" to a deletion it did not make cannot pass for done.
TEST(DeleleSMSs, DeletesIndicesOneToSixThenListsWhatIsLeft) {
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
  expected.insert(expected.end(), {"pause 100", "send AT+CSDH=1\r\n"});
  EXPECT_EQ(h.transcript, expected);
  EXPECT_FALSE(h.state.SmsDeleting);
  h.Ok();
  EXPECT_EQ(h.Sent().back(), "AT+CMGL=ALL\r\n");
  // Message 2 is still there although its deletion was answered "OK".
  h.Answer("+CMGL: 2,\"STO UNSENT\",\"+420602\",,,129,4");
  h.Feed(" two\r\n");
  h.Answer("+CMGL: 9,\"REC READ\",\"+420609\",,\"24/05/01,10:15:00+08\",145,5");
  h.Feed(" nine\r\n");
  h.Ok();
  ASSERT_EQ(h.sequences.reports.size(), 1u);
  const SequenceReport& report = h.sequences.reports.front();
  EXPECT_EQ(report.items[1].outcome, Outcome::kStillThere);
  for (int index : {1, 3, 4, 5, 6}) EXPECT_EQ(report.items[index - 1].outcome, Outcome::kDone);
  // The window shows what is left.
  EXPECT_EQ(h.sms.texts[2], " two");
  EXPECT_NE(h.sms.memo.find("nine"), std::string::npos);
  EXPECT_TRUE(h.state.DeviceReady);
  EXPECT_EQ(h.Sent().size(), 8u);
}

// The unit stores each message at the lowest free index, and the deletion
// before the write phase freed 1 to 6, so a slot is stored at its own index.
// A unit that names another index ends the write phase at once: no later
// slot's text may go to an index that is not its own. What was stored is
// listed then, and the edits keep what the technician typed.
TEST(SaveSMSs, ASlotStoredElsewhereEndsTheWritePhase) {
  const struct {
    const char* answer;
    int slot;
    const char* sent;
  } cases[] = {
      {"+CMGW: 3", 3, "AT+CMGW=+420601000004\r\n"},
      {"+CMGW:  3 ", 3, "AT+CMGW=+420601000004\r\n"},
      {"+CMGW: 6", 6, "AT+CSDH=1\r\n"},  // the last slot ends the phase: the list
      {"+CMGW: 1", 3, "AT+CSDH=1\r\n"},  // stored lower
      {"+CMGW: 0", 1, "AT+CSDH=1\r\n"},
      {"+CMGW: -4", 2, "AT+CSDH=1\r\n"},
      {"+CMGW: 2147483647", 5, "AT+CSDH=1\r\n"},  // no arithmetic on it
      {"+CMGW: 29", 4, "AT+CSDH=1\r\n"},
  };
  for (const auto& c : cases) {
    Sms h;
    h.FillSlots();
    h.sim.ButtonSaveSMSClick();
    for (int i = 0; i < 6; ++i) h.Ok();  // the six deletions
    for (int slot = 1; slot < c.slot; ++slot) {
      h.Feed("\r\n> ");
      h.Answer("+CMGW: " + std::to_string(slot));
      h.Ok();
    }
    h.Feed("\r\n> ");
    h.Forget();
    h.Answer(c.answer);
    // What the stored index decides goes out at the write's "OK".
    EXPECT_TRUE(h.Sent().empty()) << c.answer;
    h.Ok();
    EXPECT_EQ(h.Sent(), std::vector<std::string>{c.sent}) << c.answer;
    EXPECT_TRUE(h.errors.empty()) << c.answer;
    if (std::string(c.sent) == "AT+CSDH=1\r\n" && c.slot != 6) {
      EXPECT_FALSE(h.state.SmsWritePending) << c.answer;
      EXPECT_EQ(h.sms.texts[6], " Text of slot 6") << c.answer;  // not emptied
    }
  }
}

TEST(SaveSMSs, ARefusedMessageEndsTheWritePhaseAndTheEditsStay) {
  Sms h;
  h.FillSlots();
  h.sim.ButtonSaveSMSClick();
  for (int i = 0; i < 6; ++i) h.Ok();
  h.Feed("\r\n> ");
  h.Answer("+CMGW: 1");
  h.Ok();
  h.Forget();
  h.Answer("+CMS ERROR: 322");  // slot 2 refused at its "AT+CMGW="
  // Slot 3 would go to index 2: nothing more is written; the SIM is listed.
  EXPECT_EQ(h.transcript, (Transcript{"pause 100", "send AT+CSDH=1\r\n"}));
  EXPECT_FALSE(h.state.SmsWritePending);
  h.Ok();
  h.Answer("+CMGL: 1,\"STO UNSENT\",\"+420601000001\",,");
  h.Feed(" Text of slot 1\r\n");
  h.Ok();
  ASSERT_EQ(h.sequences.reports.size(), 1u);
  const SequenceReport& report = h.sequences.reports.front();
  EXPECT_EQ(report.items[0].outcome, Outcome::kDone);
  EXPECT_EQ(report.items[1].outcome, Outcome::kRefused);
  EXPECT_EQ(report.items[2].outcome, Outcome::kErased);  // deleted, not written again
  EXPECT_EQ(report.ProblemTexts().front(),
            "SMS Lift2 to SMS input3 were not written, so that none is stored at another slot's "
            "index");
  // The list filled the memo, not the edits: what was not written stays typed.
  EXPECT_EQ(h.sms.texts[3], " Text of slot 3");
  EXPECT_EQ(h.sms.recipients[2], "+420601000002");
  EXPECT_NE(h.sms.memo.find("Text of slot 1"), std::string::npos);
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
  h.sim.ButtonLoadSMSClick();
  h.Ok();
  h.Feed("\r\n+CMGL: 9,\"STO UNSENT\",\"+420609\",,,129,5\r\na\nb\rc\r\n\r\nOK\r\n");
  EXPECT_EQ(h.sms.memo, " 9,\"STO UNSENT\",\"+420609\",,\"a\r\nb\r\nc\"\r\n");
}

}  // namespace
}  // namespace vardolin::testing
