// One answer the unit never sends costs that command, never the session:
// the real window and port against kestrune-sim, which loses the commands
// the test names (--lose-on: no echo, no answer, no effect).

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <QCheckBox>
#include <QTest>

#include "tests/integration/unit_rig.h"

namespace vardolin::integration {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

void Type(UnitRig& rig) {
  for (int step = 1; step <= 17; ++step) {
    if (step <= 3 || step == 9 || step == 17) {
      rig.SetText(kNamedEntries[step - 1].edit, "+4206011111" + std::to_string(10 + step));
    }
  }
}

std::vector<std::string> Named(const SequenceReport& report) {
  std::vector<std::string> named;
  for (const ItemResult& item : report.items) {
    if (!IsGood(item.outcome)) named.push_back(item.item + " " + std::string(OutcomeName(item.outcome)));
  }
  return named;
}

// The supervision question goes out, as after the synchro bar has been
// empty for a while (the test drives the timer).
void AskRegistration(UnitRig& rig) {
  rig.state().StallTicks = 9;
  rig.form().Timer1Timer();
}

// Ticks, with the unit answering nothing, until a command it never
// answered has been given up and what was held behind it has gone out.
void TickUntilGivenUp(UnitRig& rig) {
  for (int tick = 0; tick < AwaitedCommands::kQuietTicks + 2; ++tick) {
    UnitRig::WaitFor([] { return false; }, 50);  // what the unit sends comes in
    rig.form().Timer1Timer();
  }
}

// A lost "AT+CREG?" (Moni checked), then Save PBook with the third write
// refused: within 10 s of the closing read a report names MASTER3, and
// nothing else.
TEST(IntegrationLostAnswers, ALostQuestionLeavesTheRefusalWithItsOwnWrite) {
  UnitRig rig(CardWith({}), {"--lose-on", "AT+CREG?@1", "--error-on", "AT+CPBW@3"});
  AskRegistration(rig);
  // The bar is empty and the buttons grey: the next tick asks again, once
  // the first question is given up, and that answer refills it.
  AskRegistration(rig);
  TickUntilGivenUp(rig);
  ASSERT_TRUE(UnitRig::WaitFor([&] { return rig.Get<QAbstractButton>("SavePhone")->isEnabled() &&
                                            rig.state().DeviceReady; }));
  Type(rig);
  rig.Click("SavePhone");
  ASSERT_TRUE(UnitRig::WaitFor([&] { return rig.MonitorCount("AT+CPBR=1,100") > 0 ||
                                            rig.state().PhonebookReading; }));
  ASSERT_TRUE(UnitRig::WaitFor([&] { return !rig.shown_reports().empty(); }, 10000));
  ASSERT_EQ(rig.shown_reports().size(), 1u);
  EXPECT_THAT(Named(rig.shown_reports().front()), ElementsAre("MASTER3 refused"))
      << rig.shown_reports().front().Details();
  EXPECT_EQ(rig.DumpedPhonebook(), WrittenPhonebook(rig.EntryTexts(), 3));
  EXPECT_THAT(rig.errors(), IsEmpty());
}

// A lost "AT+COPS?" (Moni unchecked), then two clean saves: no report opens,
// and the second does not call the first interrupted.
TEST(IntegrationLostAnswers, ALostQuestionLeavesTwoCleanSavesClean) {
  UnitRig rig(CardWith({}), {"--lose-on", "AT+COPS?@1", "--csq-every", "1"});
  rig.Get<QCheckBox>("Moni")->setChecked(false);
  // The unit's first signal line asks for the operator, which is lost; the
  // next asks again, once the first is given up, and is answered.
  ASSERT_TRUE(UnitRig::WaitFor([&] { return !rig.state().Awaited.held().empty(); }));
  TickUntilGivenUp(rig);
  ASSERT_TRUE(UnitRig::WaitFor([&] {
    return !rig.state().OperatorName.empty() && rig.state().Awaited.empty() &&
           rig.state().DeviceReady;
  }));
  Type(rig);
  for (int run = 1; run <= 2; ++run) {
    rig.Click("SavePhone");
    ASSERT_TRUE(UnitRig::WaitFor([&] {
      return rig.StatusText() == "Save PBook: all 17 entries read back as written.";
    })) << run << ": " << rig.StatusText();
    if (run == 1) rig.form().SequenceStatus->setToolTip({});
  }
  EXPECT_THAT(rig.shown_reports(), IsEmpty());
  EXPECT_EQ(rig.DumpedPhonebook(), WrittenPhonebook(rig.EntryTexts()));
}

// A lost answer, then Load SMSs: the memo holds the listing and nothing
// else, the slots what the SIM holds, and the supervision goes on.
TEST(IntegrationLostAnswers, AListingAfterALostAnswerHoldsTheListingAlone) {
  Messages messages;
  messages.push_back({1, {"+420601000001", " Lift one", MessageStatus::kStoredUnsent, ""}});
  messages.push_back({2, {"+420601000002", " Lift two", MessageStatus::kStoredUnsent, ""}});
  UnitRig rig(CardWith({}, messages), {"--lose-on", "AT+CREG?@1"});
  AskRegistration(rig);
  AskRegistration(rig);
  TickUntilGivenUp(rig);
  ASSERT_TRUE(UnitRig::WaitFor([&] {
    return rig.Get<QAbstractButton>("ButtonLoadSMS")->isEnabled() && rig.state().DeviceReady;
  }));
  rig.Click("ButtonLoadSMS");
  ASSERT_TRUE(UnitRig::WaitFor([&] { return !rig.state().SmsListing && rig.state().DeviceReady; }));
  rig.form().SetSynchroValue(0);
  AskRegistration(rig);  // answered: it refills the bar, and goes nowhere else
  ASSERT_TRUE(UnitRig::WaitFor([&] { return rig.form().SynchroValue() == kSynchroMax; }));
  ASSERT_TRUE(UnitRig::WaitFor([&] { return rig.state().Awaited.empty(); }));
  EXPECT_EQ(rig.form().MemoText(),
            " 1,\"STO UNSENT\",\"+420601000001\",,\" Lift one\"\r\n"
            " 2,\"STO UNSENT\",\"+420601000002\",,\" Lift two\"\r\n");
  EXPECT_EQ(rig.Text(kSlots[0].second), " Lift one");
  EXPECT_EQ(rig.Text(kSlots[2].first), "");
  EXPECT_THAT(rig.errors(), IsEmpty());
}

}  // namespace
}  // namespace vardolin::integration
