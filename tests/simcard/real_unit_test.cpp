// What a real unit does that the window must read for what it means: a
// module reset in the middle of a session (echo back on), answers that come
// with unsolicited lines among them.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/module_harness.h"

namespace vardolin::testing {
namespace {

// A unit reset comes back echoing every command. Echo off goes first again,
// once; the echoed lines are nobody's answer, so no error box comes from an
// echoed "AT+CSQ" and no operator is taken from an echoed "AT+COPS?".
TEST(RealUnit, AResetUnitGetsTheHandshakeAgainAndItsEchoesAreNoAnswers) {
  for (const bool moni : {true, false}) {
    SCOPED_TRACE(moni ? "Moni checked" : "Moni unchecked");
    ModuleHarness h;
    h.supervision.moni = moni;
    h.module.Reset();
    ASSERT_TRUE(h.module.echo());
    h.Forget();
    h.fed = 0;
    for (int cycle = 0; cycle < 3; ++cycle) {
      if (moni) {
        h.state.StallTicks = 9;
        h.engine.Tick();
      } else {
        h.Answer("+CSQ: 20,99");  // the unit's own signal line
      }
      h.Pump();
    }
    const std::vector<std::string> sent = h.Sent();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "ATE\r\n"), 1);
    EXPECT_FALSE(h.module.echo());
    EXPECT_TRUE(h.errors.empty()) << h.errors.front();
    EXPECT_EQ(h.supervision.operator_panel, "Operator: \"Kestrune Net\"");
    EXPECT_EQ(h.state.SignalLevel, moni ? 21 : 20);
    EXPECT_FALSE(h.state.EchoOffAgain);
    EXPECT_TRUE(h.state.DeviceReady);
  }
}

// A ring in the middle of a phonebook read changes no entry.
TEST(RealUnit, ARingInsideAReadIsOnlyARing) {
  ModuleHarness h;
  h.sim.LoadPHONEClick();
  h.Answer("+CPBR: 1,\"112\",129,\"MASTER1\"");
  h.Answer("RING");
  h.Answer("+CPBR: 2,\"155\",129,\"MASTER2\"");
  h.Ok();
  EXPECT_EQ(h.phonebook.entries[1], "112");
  EXPECT_EQ(h.phonebook.entries[2], "155");
  EXPECT_EQ(h.phonebook.tree, (std::vector<std::string>{"1:MASTER1[112]", "2:MASTER2[155]"}));
  EXPECT_TRUE(h.state.DeviceReady);
}

}  // namespace
}  // namespace vardolin::testing
