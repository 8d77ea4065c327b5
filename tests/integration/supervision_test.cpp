// The synchro bar against the simulated unit: the timer's registration
// question (Moni checked) and the unit's own signal-quality lines (Moni not
// checked) refill it and enable the device buttons again. The test calls
// Timer1Timer itself, one call per second of the real timer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>

#include "tests/integration/unit_rig.h"

namespace vardolin::integration {
namespace {

using ::testing::Each;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

const Phonebook kSomeEntries = {{1, {"112", "MASTER1"}}};

TEST(IntegrationSupervision, RegistrationQuestionRefillsTheBarEveryCycle) {
  UnitRig rig(CardWith(kSomeEntries), {"--signal", "18"});
  auto* bar = rig.Get<Gauge>("Gauge1");
  auto* meter = rig.Get<Gauge>("Smeter");
  auto* status = rig.Get<StatusBar>("StatusBar1");
  ASSERT_TRUE(rig.Get<QCheckBox>("Moni")->isChecked());
  ASSERT_EQ(bar->Value(), 0);

  // The window opens with an empty bar: the first tick greys the buttons,
  // the ninth asks for the registration. The answer refills the bar and, with
  // no operator known, asks for the operator.
  int oks = rig.Oks();
  for (int tick = 1; tick <= 9; ++tick) {
    rig.form().Timer1Timer();
    if (tick == 1) {
      EXPECT_TRUE(rig.DeviceButtonsDisabled());
    }
  }
  // "AT+CREG?", "AT+COPS?", "AT+CAMM?".
  ASSERT_TRUE(rig.WaitForOks(oks, 3));
  EXPECT_EQ(bar->Value(), 27);
  EXPECT_TRUE(rig.DeviceButtonsEnabled());
  EXPECT_EQ(status->PanelText(0).toStdString(), "Operator: \"Kestrune Net\"");
  EXPECT_EQ(rig.MonitorCount("+CREG: 0,1"), 1);

  // One full cycle after a refill: 35 ticks, the question at the last one.
  oks = rig.Oks();
  for (int tick = 1; tick <= 35; ++tick) {
    rig.form().Timer1Timer();
    if (tick == 22) {
      EXPECT_EQ(bar->Value(), 5);
      EXPECT_TRUE(rig.DeviceButtonsEnabled());
    }
    if (tick == 23) {
      EXPECT_EQ(bar->Value(), 4);
      EXPECT_TRUE(rig.DeviceButtonsDisabled());
    }
    if (tick == 34) {
      EXPECT_EQ(rig.state().StallTicks, 8);
    }
  }
  EXPECT_EQ(bar->Value(), 0);
  EXPECT_EQ(rig.state().StallTicks, 9);
  // With the operator known, the refill asks for the signal quality, which
  // only moves the meter: "AT+CREG?" and "AT+CSQ" are answered.
  ASSERT_TRUE(rig.WaitForOks(oks, 2));
  EXPECT_EQ(meter->Value(), 18);
  EXPECT_EQ(bar->Value(), 27);
  EXPECT_TRUE(rig.DeviceButtonsEnabled());
  EXPECT_EQ(rig.state().StallTicks, 0);
  EXPECT_EQ(meter->BarColour(), QColor(0, 255, 255));  // aqua for 15 to 21
  // The second answer came before that of the signal question sent behind
  // it: one question per cycle, none before the 35th tick.
  EXPECT_EQ(rig.MonitorCount("+CREG: 0,1"), 2);
  EXPECT_THAT(rig.errors(), IsEmpty());
}

TEST(IntegrationSupervision, UnsolicitedSignalLinesRefillTheBarWhenMoniIsOff) {
  UnitRig rig(CardWith(kSomeEntries), {"--csq-every", "1", "--signal", "25"});
  auto* bar = rig.Get<Gauge>("Gauge1");
  auto* moni = rig.Get<QCheckBox>("Moni");
  QTest::mouseClick(moni, Qt::LeftButton, {}, QPoint(8, moni->height() / 2));
  ASSERT_FALSE(moni->isChecked());

  // Run the bar empty and well past the point where Moni would ask; the
  // unit's lines that arrive meanwhile wait until the ticks are done.
  for (int tick = 0; tick < 40; ++tick) rig.form().Timer1Timer();
  ASSERT_EQ(bar->Value(), 0);
  ASSERT_TRUE(rig.DeviceButtonsDisabled());

  // The next "+CSQ" line refills the bar and, the operator having been
  // forgotten by the silence, asks for it.
  ASSERT_TRUE(UnitRig::WaitFor([&] {
    return bar->Value() == 27 && !rig.state().OperatorName.empty() && rig.state().DeviceReady;
  }));
  EXPECT_TRUE(rig.DeviceButtonsEnabled());
  EXPECT_EQ(rig.Get<Gauge>("Smeter")->Value(), 25);
  EXPECT_EQ(rig.Get<StatusBar>("StatusBar1")->PanelText(0).toStdString(),
            "Operator: \"Kestrune Net\"");
  // Nothing asked for the registration.
  EXPECT_THAT(rig.MonitorLines(), Each(Not(StartsWith("+CREG"))));
  EXPECT_THAT(rig.errors(), IsEmpty());
}

}  // namespace
}  // namespace vardolin::integration
