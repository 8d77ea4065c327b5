// What a real unit does, through the real window and port against
// kestrune-sim: a reset in the middle of a session, unsolicited lines inside
// a listing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>

#include "simcard/report_wording.h"
#include "tests/integration/unit_rig.h"

namespace vardolin::integration {
namespace {

using ::testing::IsEmpty;

// The unit is reset at the question (echo back on): echo off goes first
// again, once; no error box comes, at this cycle or the next.
TEST(IntegrationRealUnit, AResetUnitGetsEchoOffAgainAndNoErrorBox) {
  UnitRig rig(CardWith({}), {"--reset-on", "AT+CREG?@1"});
  for (int cycle = 0; cycle < 3; ++cycle) {
    const int oks = rig.Oks();
    rig.state().StallTicks = 9;
    rig.form().Timer1Timer();
    ASSERT_TRUE(UnitRig::WaitFor([&] { return rig.Oks() > oks && rig.state().Awaited.empty(); }));
  }
  EXPECT_EQ(rig.MonitorCount("AT+CREG?"), 1);  // the one echo, before echo was off again
  EXPECT_THAT(rig.errors(), IsEmpty());
  EXPECT_EQ(rig.form().SynchroValue(), kSynchroMax);
  EXPECT_FALSE(rig.state().EchoOffAgain);
}

// A ring between listed messages is a ring: every slot keeps its own text.
TEST(IntegrationRealUnit, ARingInsideAListingChangesNoSlot) {
  Messages messages;
  for (int i = 1; i <= 6; ++i) {
    messages.push_back({i, {"+42060100000" + std::to_string(i), " Lift " + std::to_string(i),
                            MessageStatus::kStoredUnsent, ""}});
  }
  const std::vector<std::vector<std::string>> units = {
      {"--ring-in-listing"},                             // lengths given
      {"--ring-in-listing", "--error-on", "AT+CSDH"}};  // none: read strictly
  for (const std::vector<std::string>& args : units) {
    SCOPED_TRACE(args.size() == 1 ? "lengths given" : "no lengths");
    UnitRig rig(CardWith({}, messages), args);
    rig.Get<QCheckBox>("Moni")->setChecked(false);
    rig.Click("ButtonLoadSMS");
    ASSERT_TRUE(UnitRig::WaitFor([&] {
      return !rig.state().SmsListPending && !rig.state().SmsListing && rig.state().DeviceReady;
    }));
    EXPECT_GE(rig.MonitorCount("RING"), 6);
    for (int slot = 1; slot <= 6; ++slot) {
      EXPECT_EQ(rig.Text(kSlots[slot - 1].second), " Lift " + std::to_string(slot)) << slot;
    }
    EXPECT_THAT(rig.errors(), IsEmpty());
  }
}

// A unit that answers "OK" to a deletion it does not make: the list after
// the deletions finds the message, and the report says it is still there.
TEST(IntegrationRealUnit, DeleleSmssChecksWhatTheUnitDeleted) {
  Messages messages;
  for (int i = 1; i <= 6; ++i) {
    messages.push_back({i, {"+42060100000" + std::to_string(i), " Lift " + std::to_string(i),
                            MessageStatus::kStoredUnsent, ""}});
  }
  UnitRig rig(CardWith({}, messages), {"--ignore-on", "AT+CMGD=2"});
  rig.Get<QCheckBox>("Moni")->setChecked(false);
  rig.Click("ButtonDeleteSMS");
  ASSERT_TRUE(UnitRig::WaitFor([&] { return rig.Idle() && !rig.shown_reports().empty(); }));
  const SequenceReport& report = rig.shown_reports().front();
  EXPECT_EQ(report.items[1].outcome, Outcome::kStillThere);
  EXPECT_EQ(WordReport(report, DesignNames()).headline, "SMS Lift1 is still on the SIM.");
  EXPECT_EQ(rig.DumpedMessages().size(), 1u);
  // The window shows what the SIM holds: the message that stayed.
  EXPECT_EQ(rig.Text(kSlots[1].second), " Lift 2");
}

}  // namespace
}  // namespace vardolin::integration
