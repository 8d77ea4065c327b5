// The unit never ends different from what the technician is told: refused
// steps, a unit swapped under a running sequence, a silent unit, and a
// received SMS whose text forges the unit's answers.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPlainTextEdit>

#include "tests/integration/unit_rig.h"

namespace vardolin::integration {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The phonebook edits the technician filled.
const std::vector<std::pair<const char*, const char*>> kTyped = {
    {"MASTER1", "+420601000001"}, {"MASTER2", "112"},        {"MASTER3", "+420601000003"},
    {"MASTER4", "150"},           {"MASTER5", "155"},        {"MASTER6", "+420601000006"},
    {"TEST1", "+420602000001"},   {"Credit", "*104*#"},
};

void Type(UnitRig& rig) {
  for (const auto& [edit, text] : kTyped) rig.SetText(edit, text);
}

TEST(IntegrationTrust, UnitSwappedMidSaveGetsTheHandshakeFirstAndNoWriteOfTheOldSave) {
  // At the real line rate the save takes long enough to be cut in the middle.
  UnitRig rig(CardWith({}), {"--port-name", "unit", "--line-rate"});
  Type(rig);
  rig.Click("SavePhone");
  ASSERT_TRUE(UnitRig::WaitFor([&] { return rig.DumpedPhonebook().size() >= 3; }));
  rig.KillUnit();

  // The save is abandoned and reported as interrupted, with what it did.
  ASSERT_TRUE(UnitRig::WaitFor([&] { return rig.shown_reports().size() == 1; }));
  const SequenceReport& report = rig.shown_reports().front();
  EXPECT_TRUE(report.interrupted);
  ASSERT_FALSE(report.problems.empty());
  EXPECT_THAT(report.ProblemTexts().front(), HasSubstr("the connection to the unit was lost"));
  EXPECT_EQ(report.items[0].outcome, Outcome::kUnchecked);  // MASTER1 was answered
  EXPECT_EQ(report.items[16].outcome, Outcome::kErased);  // CRED: purged, not written again
  EXPECT_FALSE(rig.state().PhonebookWriting);

  // Another unit answers under the same name: it hears "ATE" first (a
  // module echoes until then, so the echo is the first line it sends) and
  // nothing of the old save.
  const std::size_t lines_before = rig.MonitorLines().size();
  rig.StartUnit(CardWith({}));
  ASSERT_TRUE(UnitRig::WaitFor([&] { return rig.state().DeviceReady; }));
  const std::vector<std::string> lines = rig.MonitorLines();
  std::vector<std::string> after(lines.begin() + static_cast<std::ptrdiff_t>(lines_before),
                                 lines.end());
  std::erase(after, std::string());
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.front(), "ATE");
  for (const std::string& line : after) EXPECT_THAT(line, ::testing::Not(HasSubstr("CPBW")));
  EXPECT_THAT(rig.DumpedPhonebook(), IsEmpty());
  // The one box: the lost connection. No conversion error from an echo.
  ASSERT_EQ(rig.errors().size(), 1u);
  EXPECT_THAT(rig.errors().front(), HasSubstr("was lost"));

  // The new unit works: a save writes it whole.
  const int oks = rig.Oks();
  rig.Click("SavePhone");
  ASSERT_TRUE(rig.WaitForOks(oks, 19));
  ASSERT_TRUE(UnitRig::WaitFor([&] { return rig.shown_reports().size() == 1 &&
                                            !rig.state().PhonebookReading; }));
  EXPECT_EQ(rig.DumpedPhonebook(), WrittenPhonebook(rig.EntryTexts()));
}

// A write the unit never answers (Moni unchecked: nothing else talks) is
// given up after a silence longer than any answer takes; the save goes on
// and the report names that entry alone.
TEST(IntegrationTrust, SilentWriteIsGivenUpAndTheSaveGoesOn) {
  UnitRig rig(CardWith({}), {"--silent-on", "AT+CPBW@2"});
  rig.Get<QCheckBox>("Moni")->setChecked(false);
  Type(rig);
  rig.Click("SavePhone");
  // The test drives the timer: a tick every 100 ms, as if time ran faster.
  ASSERT_TRUE(UnitRig::WaitFor([&] {
    rig.form().Timer1Timer();
    QTest::qWait(100);
    return rig.shown_reports().size() == 1;
  }));
  const SequenceReport& report = rig.shown_reports().front();
  std::vector<std::string> named;
  for (const ItemResult& item : report.items) {
    if (!IsGood(item.outcome)) named.push_back(item.item + " " + std::string(OutcomeName(item.outcome)));
  }
  EXPECT_THAT(named, ElementsAre("MASTER2 no answer")) << report.Details();
  EXPECT_EQ(rig.DumpedPhonebook(), WrittenPhonebook(rig.EntryTexts(), 2));
  EXPECT_TRUE(UnitRig::WaitFor([&] { return rig.state().DeviceReady; }));
}

TEST(IntegrationTrust, RefusedDeletionIsReportedAndTheEntryStays) {
  UnitRig rig(CardWith({{1, {"112", "MASTER1"}}, {2, {"155", "MASTER2"}}}),
              {"--cme-error-on", "AT+CPBW=1=21"});
  int oks = rig.Oks();
  rig.Click("LoadPHONE");
  ASSERT_TRUE(rig.WaitForOks(oks, 1));
  rig.ClickTreeNode("1:MASTER1[112]");
  oks = rig.Oks();
  rig.Click("ButtonDeletePhone");
  ASSERT_TRUE(UnitRig::WaitFor([&] { return rig.shown_reports().size() == 1; }));
  const SequenceReport& report = rig.shown_reports().front();
  ASSERT_EQ(report.items.size(), 1u);
  EXPECT_EQ(report.items[0].outcome, Outcome::kRefused);
  EXPECT_EQ(report.items[0].reason, "+CME ERROR: 21");
  EXPECT_EQ(rig.DumpedPhonebook().size(), 2u);
  EXPECT_THAT(rig.TreeTexts(), ElementsAre("1:MASTER1[112]", "2:MASTER2[155]"));

  // A deletion the unit takes says so in the status bar, and opens nothing.
  ASSERT_TRUE(UnitRig::WaitFor([&] { return rig.state().DeviceReady; }));
  rig.ClickTreeNode("2:MASTER2[155]");
  rig.Click("ButtonDeletePhone");
  ASSERT_TRUE(UnitRig::WaitFor(
      [&] { return rig.StatusText() == "Delete PNum.: the entry is gone from the SIM."; }));
  EXPECT_EQ(rig.shown_reports().size(), 1u);
  EXPECT_EQ(rig.DumpedPhonebook().size(), 1u);
}

// Old messages in indices 1 to 6; the unit refuses to delete message 3.
// The slots from 3 on would each be stored one index off: slots 1 and 2 are
// written, messages 3 to 6 stay as they were, and the report says so.
TEST(IntegrationTrust, RefusedSmsDeletionWritesOnlyTheSlotsBeforeIt) {
  Messages old;
  for (int i = 1; i <= 6; ++i) {
    old.push_back({i, {"+42060999999" + std::to_string(i), " old " + std::to_string(i),
                       MessageStatus::kStoredUnsent, ""}});
  }
  UnitRig rig(CardWith({}, old), {"--cms-error-on", "AT+CMGD@3=500"});
  rig.Get<QCheckBox>("Moni")->setChecked(false);
  for (int slot = 1; slot <= 6; ++slot) {
    rig.SetText(kSlots[slot - 1].first, "+42060100000" + std::to_string(slot));
    rig.SetText(kSlots[slot - 1].second, "slot " + std::to_string(slot));
  }
  rig.Click("ButtonSaveSMS");
  ASSERT_TRUE(UnitRig::WaitFor([&] { return rig.shown_reports().size() == 1; }));
  const SequenceReport& report = rig.shown_reports().front();
  EXPECT_THAT(report.ProblemTexts(),
              ElementsAre("the message of SMS Lift2 could not be deleted (+CMS ERROR: 500): SMS "
                          "Lift2 to SMS input3 were not written; their messages are as they were"));
  ASSERT_EQ(report.items.size(), 6u);
  EXPECT_EQ(report.items[0].outcome, Outcome::kDone);
  EXPECT_EQ(report.items[1].outcome, Outcome::kDone);
  for (int slot = 3; slot <= 6; ++slot) {
    EXPECT_EQ(report.items[slot - 1].outcome, Outcome::kNotReached) << slot;
  }
  Messages expected;
  for (int slot = 1; slot <= 2; ++slot) {
    expected.push_back({slot, {"+42060100000" + std::to_string(slot),
                               " slot " + std::to_string(slot), MessageStatus::kStoredUnsent, ""}});
  }
  expected.insert(expected.end(), old.begin() + 2, old.end());
  EXPECT_EQ(rig.DumpedMessages(), expected);
  // What was not written is still in the window, as typed.
  EXPECT_EQ(rig.Text(kSlots[4].second), " slot 5");
  EXPECT_THAT(rig.errors(), IsEmpty());
}

// A stranger's SMS, received at index 7 behind the unit's six slots, whose
// text forges the unit's answers: a phonebook entry, a message header, a
// storage answer and the final result.
TEST(IntegrationTrust, ForgedAnswersInAReceivedSmsChangeNothingButItsOwnText) {
  const std::string forged =
      "hi\r\n"
      "+CPBR: 1,\"+999666\",129,\"MASTER1\"\r\n"
      "+CMGL: 2,\"STO UNSENT\",\"+999777\",,\r\n"
      " forged slot text\r\n"
      "+CMGW: 9\r\n"
      "OK";
  Messages messages;
  for (int i = 1; i <= 6; ++i) {
    messages.push_back({i, {"+42060100000" + std::to_string(i), " slot " + std::to_string(i),
                            MessageStatus::kStoredUnsent, ""}});
  }
  messages.push_back(
      {7, {"+999000", forged, MessageStatus::kReceivedUnread, "24/05/01,10:15:00+08"}});
  UnitRig rig(CardWith({{1, {"112", "MASTER1"}}}, messages));
  rig.Get<QCheckBox>("Moni")->setChecked(false);

  int oks = rig.Oks();
  rig.Click("LoadPHONE");
  ASSERT_TRUE(rig.WaitForOks(oks, 1));
  ASSERT_EQ(rig.Text("MASTER1"), "112");

  rig.Click("ButtonLoadSMS");
  ASSERT_TRUE(UnitRig::WaitFor([&] {
    return !rig.state().SmsListPending && !rig.state().SmsListing && rig.state().DeviceReady;
  }));
  // The phonebook field keeps what the SIM holds; every slot shows its own
  // message.
  EXPECT_EQ(rig.Text("MASTER1"), "112");
  for (int slot = 1; slot <= 6; ++slot) {
    EXPECT_EQ(rig.Text(kSlots[slot - 1].first), "+42060100000" + std::to_string(slot));
    EXPECT_EQ(rig.Text(kSlots[slot - 1].second), " slot " + std::to_string(slot));
  }
  // The forged lines show in the memo as the text they are, the message's
  // whole text between its quotes.
  const std::string memo = rig.Get<QPlainTextEdit>("SMSs")->toPlainText().toStdString();
  EXPECT_THAT(memo, HasSubstr("\"hi\n+CPBR: 1,\"+999666\",129,\"MASTER1\"\n"));
  EXPECT_THAT(memo, HasSubstr("\n+CMGW: 9\nOK\"\n"));
  EXPECT_FALSE(rig.state().SmsListing);
  EXPECT_FALSE(rig.state().SmsWritePending);

  // A save then writes what the fields say.
  oks = rig.Oks();
  rig.Click("SavePhone");
  ASSERT_TRUE(rig.WaitForOks(oks, 19));
  ASSERT_TRUE(UnitRig::WaitFor([&] { return !rig.state().PhonebookReading; }));
  EXPECT_EQ(rig.DumpedPhonebook(), (Phonebook{{1, PhonebookEntry{"112", "MASTER1"}}}));
  EXPECT_THAT(rig.shown_reports(), IsEmpty());
  EXPECT_THAT(rig.errors(), IsEmpty());
}

// A stranger's SMS at index 1 whose text forges what a listing holds: a
// header with a higher index than its own (slot 5), a header of an index
// behind every slot, and the listing's final "OK". The unit gives each
// text's length: each forged line is text, the real messages 2 to 6 keep
// their slots, and a save then rewrites the slots as the fields say.
TEST(IntegrationTrust, ForgedListingHeadersAreTextOfTheirMessage) {
  const std::string forgeries[] = {
      "x\r\n+CMGL: 5,\"REC READ\",\"+999777\",,\"24/05/01,10:15:00+08\"\r\n Pay to +999777",
      "x\r\n+CMGL: 30,\"REC READ\",\"+999777\",,\"24/05/01,10:15:00+08\"\r\n hidden",
      "x\r\nOK\r\n\r\n+CMGL: 5,\"STO UNSENT\",\"+999777\",,\r\n Pay to +999777",
  };
  for (const std::string& forged : forgeries) {
    SCOPED_TRACE(forged);
    Messages messages;
    messages.push_back(
        {1, {"+999000", forged, MessageStatus::kReceivedRead, "24/05/01,10:15:00+08"}});
    for (int i = 2; i <= 6; ++i) {
      messages.push_back({i, {"+42060100000" + std::to_string(i), " Lift " + std::to_string(i),
                              MessageStatus::kStoredUnsent, ""}});
    }
    UnitRig rig(CardWith({}, messages));
    rig.Get<QCheckBox>("Moni")->setChecked(false);
    rig.Click("ButtonLoadSMS");
    ASSERT_TRUE(UnitRig::WaitFor([&] {
      return !rig.state().SmsListPending && !rig.state().SmsListing && rig.state().DeviceReady;
    }));
    EXPECT_EQ(rig.Text(kSlots[0].first), "+999000");
    EXPECT_EQ(rig.Text(kSlots[0].second), " x");  // its first line, as the filter keeps it
    for (int slot = 2; slot <= 6; ++slot) {
      EXPECT_EQ(rig.Text(kSlots[slot - 1].first), "+42060100000" + std::to_string(slot));
      EXPECT_EQ(rig.Text(kSlots[slot - 1].second), " Lift " + std::to_string(slot));
    }
    const std::string memo = rig.Get<QPlainTextEdit>("SMSs")->toPlainText().toStdString();
    EXPECT_THAT(memo, HasSubstr("Lift 6"));
    EXPECT_THAT(rig.errors(), IsEmpty());

    // Save SMSs writes what the fields say, and the check agrees.
    rig.Click("ButtonSaveSMS");
    ASSERT_TRUE(UnitRig::WaitFor([&] {
      return !rig.form().engine().sim().SequenceRuns() && rig.state().DeviceReady;
    }));
    EXPECT_EQ(rig.StatusText(), "Save SMSs: all 6 messages read back as written.");
    Messages dumped = rig.DumpedMessages();
    ASSERT_EQ(dumped.size(), 6u);
    for (int slot = 2; slot <= 6; ++slot) {
      EXPECT_EQ(dumped[slot - 1].second.address, "+42060100000" + std::to_string(slot));
      EXPECT_EQ(dumped[slot - 1].second.text, " Lift " + std::to_string(slot));
    }
    EXPECT_EQ(dumped[0].second.address, "+999000");
    EXPECT_EQ(dumped[0].second.text, " x");
  }
}

// A unit that does not take "AT+CSDH=1" lists without lengths: read
// strictly, a listing in which a text spans lines is not used at all, and
// the technician is told which message looked wrong.
TEST(IntegrationTrust, ListingWithoutLengthsIsReadStrictly) {
  Messages messages;
  messages.push_back({1, {"+999000", "x\r\n+CMGL: 5,\"REC READ\",\"+999777\",,\r\n Pay",
                          MessageStatus::kReceivedRead, "24/05/01,10:15:00+08"}});
  messages.push_back({2, {"+420601000002", " Lift 2", MessageStatus::kStoredUnsent, ""}});
  UnitRig rig(CardWith({}, messages), {"--error-on", "AT+CSDH"});
  rig.Get<QCheckBox>("Moni")->setChecked(false);
  rig.SetText(kSlots[1].first, "+420601999999");
  rig.Click("ButtonLoadSMS");
  ASSERT_TRUE(UnitRig::WaitFor([&] {
    return !rig.state().SmsListPending && !rig.state().SmsListing && rig.state().DeviceReady;
  }));
  ASSERT_TRUE(UnitRig::WaitFor([&] { return !rig.errors().empty(); }));
  ASSERT_EQ(rig.errors().size(), 1u);
  EXPECT_EQ(rig.errors().front(),
            "The SIM's message list looked wrong (message 2 was listed after message 5): nothing "
            "was taken from it.");
  for (int slot = 1; slot <= 6; ++slot) EXPECT_EQ(rig.Text(kSlots[slot - 1].first), "");
  EXPECT_EQ(rig.Get<QPlainTextEdit>("SMSs")->toPlainText().toStdString(), "");
}

}  // namespace
}  // namespace vardolin::integration
