// Link supervision: the synchro bar cycle, the silence cycle, the two Moni
// modes, and the signal, operator and centre answers.

#include <gtest/gtest.h>

#include "tests/support/harness.h"

namespace vardolin::testing {
namespace {

struct Supervised : Harness {
  Supervised() { state.CentreQueried = true; }
  void Tick() { link.supervision().Timer1Timer(); }
  // The whole tick: the timer, then what has waited too long is given up.
  void FullTick() {
    link.supervision().Timer1Timer();
    link.dispatcher().Tick();
  }
  int CregSent() const {
    int n = 0;
    for (const auto& s : Sent()) n += s == "AT+CREG?\r\n";
    return n;
  }
};

TEST(Supervision, HealthyUnitIsAskedEvery35Ticks) {
  Supervised h;
  h.state.OperatorName = "\"Kestrune Net\"";
  h.link.supervision().MarkLinkAlive();
  for (int tick = 1; tick <= 35; ++tick) {
    h.Tick();
    SCOPED_TRACE(tick);
    EXPECT_EQ(h.supervision.buttons_enabled, tick < 23);
    EXPECT_EQ(h.state.StallTicks, tick < 27 ? 0 : tick - 26);
    EXPECT_EQ(h.CregSent(), tick < 35 ? 0 : 1);
  }
  h.Answer("+CREG: 0,1");
  EXPECT_EQ(h.supervision.synchro, 27);
  EXPECT_TRUE(h.supervision.buttons_enabled);
  EXPECT_EQ(h.state.StallTicks, 0);
  // The signal is asked once the registration question has its "OK".
  ASSERT_EQ(h.state.Awaited.held().size(), 1u);
  EXPECT_EQ(h.state.Awaited.held().front().text, "AT+CSQ");
  EXPECT_EQ(h.transcript.back(), "pause 100");
  h.Ok();
  EXPECT_EQ(h.transcript.back(), "send AT+CSQ\r\n");
  EXPECT_FALSE(h.state.DeviceReady);
}

TEST(Supervision, SilentUnitIsAskedOneQuestionAtATimeEvery11Ticks) {
  Supervised h;
  h.state.OperatorName = "x";
  std::vector<int> asked;
  for (int tick = 1; tick <= 33; ++tick) {
    const int before = h.CregSent();
    h.FullTick();
    if (h.CregSent() > before) asked.push_back(tick);
    if (tick == 11) {
      EXPECT_TRUE(h.state.OperatorName.empty());
    }
  }
  // The first question of each silence cycle goes out; the next waits
  // behind it (the one after that is the same question: not held twice)
  // and goes once the first has been given up, four quiet ticks on.
  EXPECT_EQ(asked, (std::vector<int>{9, 13, 20, 24, 31}));
  // Nothing but the questions, sent at once without a pause.
  for (const auto& e : h.transcript) EXPECT_EQ(e, "send AT+CREG?\r\n");
}

TEST(Supervision, NoQuestionWithoutPortOrWithoutMoni) {
  Supervised h;
  h.port.com_number = 0;
  for (int i = 0; i < 11; ++i) h.Tick();
  Supervised u;
  u.supervision.moni = false;
  for (int i = 0; i < 11; ++i) u.Tick();
  EXPECT_TRUE(h.transcript.empty());
  EXPECT_TRUE(u.transcript.empty());
  EXPECT_EQ(u.state.StallTicks, 0);  // the silence cycle still ran
}

// The question depends on a range of the silence count, not on the moment it reaches 9: the tenth
// tick still falls within 9 to 11.
TEST(Supervision, CheckingMoniLateAsksAtTheNextTick) {
  Supervised h;
  h.supervision.moni = false;
  for (int i = 0; i < 9; ++i) h.Tick();
  EXPECT_EQ(h.CregSent(), 0);
  h.supervision.moni = true;
  h.Tick();
  EXPECT_EQ(h.CregSent(), 1);
}

TEST(Supervision, RegistrationAsksForOperatorFirstAndIgnoredWithoutMoni) {
  Supervised h;
  h.Answer("+CREG: 0,5");
  EXPECT_EQ(h.transcript, (Transcript{"pause 100", "send AT+COPS?\r\n"}));
  Supervised u;
  u.supervision.moni = false;
  u.Answer("+CREG: 0,1");
  EXPECT_TRUE(u.transcript.empty());
  EXPECT_EQ(u.supervision.synchro, 0);
}

// Red lies below 15 and above 31, aqua runs from 15 to 21, lime from 22 to 31. The level is stored
// as received, while the meter is held within 0 to 31: 99 is kept as 99 but shows 31.
TEST(Supervision, SignalColoursAndClampedMeter) {
  const struct {
    const char* line;
    int level;
    Rgb colour;
    int meter;
  } cases[] = {
      {"+CSQ: 14,99", 14, kRed, 14},   {"+CSQ: 15,99", 15, kAqua, 15},
      {"+CSQ: 21,0", 21, kAqua, 21},   {"+CSQ: 22,99", 22, kLime, 22},
      {"+CSQ: 31,99", 31, kLime, 31},  {"+CSQ: 32,99", 32, kRed, 31},
      {"+CSQ: 99,99", 99, kRed, 31},   {"+CSQ: -3,99", -3, kRed, 0},
      {"+CSQ:  7 ,99", 7, kRed, 7},    {"+CSQ: 0,99", 0, kRed, 0},
  };
  for (const auto& c : cases) {
    Supervised h;
    h.Answer(c.line);
    EXPECT_EQ(h.state.SignalLevel, c.level) << c.line;
    EXPECT_EQ(h.supervision.signal_colour, c.colour) << c.line;
    EXPECT_EQ(h.supervision.signal, c.meter) << c.line;
    // With Moni checked a signal line neither refills the bar nor asks.
    EXPECT_EQ(h.supervision.synchro, 0) << c.line;
    EXPECT_TRUE(h.transcript.empty()) << c.line;
  }
}

TEST(Supervision, UnsolicitedSignalLinesKeepTheLinkAliveWithoutMoni) {
  Supervised h;
  h.supervision.moni = false;
  h.supervision.buttons_enabled = false;
  h.Answer("+CSQ: 23,99");
  EXPECT_EQ(h.supervision.synchro, 27);
  EXPECT_TRUE(h.supervision.buttons_enabled);
  EXPECT_EQ(h.Sent(), (std::vector<std::string>{"AT+COPS?\r\n"}));
  h.Ok();
  h.Answer("+COPS: 0,0,\"Net\"");
  h.Ok();
  h.Answer("+CAMM: \"000000\"");
  h.Ok();
  h.Forget();
  h.Answer("+CSQ: 23,99");
  EXPECT_TRUE(h.transcript.empty());  // operator held: nothing asked
  for (int i = 0; i < 27 + 11; ++i) h.Tick();
  h.Answer("+CSQ: 23,99");  // the silence cycle forgot the operator
  EXPECT_EQ(h.Sent(), (std::vector<std::string>{"AT+COPS?\r\n"}));
}

// The empty value fails to convert before the meter or its colour is touched, so both still show
// the earlier 20.
TEST(Supervision, BadSignalValueKeepsTheMeter) {
  Supervised h;
  h.Answer("+CSQ: 20,99");
  h.Answer("+CSQ: ,99");
  ASSERT_EQ(h.errors.size(), 1u);
  EXPECT_EQ(h.supervision.signal, 20);
  EXPECT_EQ(h.supervision.signal_colour, kAqua);
}

// The opening quote counts among the twenty, which leaves room for 19 more characters. A shorter
// name therefore brings along whatever follows its closing quote, such as ",2".
TEST(Supervision, OperatorKeepsTwentyCharactersFromTheFirstQuote) {
  const struct {
    const char* line;
    const char* name;
  } cases[] = {
      {"+COPS: 0,0,\"Kestrune\"", "\"Kestrune\""},
      {"+COPS: 0,0,\"T-Mobile CZ\",2", "\"T-Mobile CZ\",2"},
      {"+COPS: 0,0,\"ABCDEFGHIJKLMNOPQRS\"", "\"ABCDEFGHIJKLMNOPQRS"},  // 19: closing quote lost
      {"+COPS: 0,0,\"ABCDEFGHIJKLMNOPQRSTUVW\"", "\"ABCDEFGHIJKLMNOPQRS"},
      {"+COPS: 0", "+COPS: 0"},  // no name: from the line's start
  };
  for (const auto& c : cases) {
    Supervised h;
    h.Answer(c.line);
    EXPECT_EQ(h.state.OperatorName, c.name) << c.line;
    EXPECT_EQ(h.supervision.operator_panel, std::string("Operator: ") + c.name);
    EXPECT_EQ(h.transcript, (Transcript{"pause 100", "send AT+CAMM?\r\n"}));
    EXPECT_FALSE(h.state.DeviceReady);
  }
}

// Both quotes are needed: without any, or with the closing one missing, the panel shows an empty
// number.
TEST(Supervision, CentreNumberBetweenItsQuotes) {
  const struct {
    const char* line;
    const char* panel;
  } cases[] = {
      {"+CSCA: \"+420602909909\",145", "SMS centrum: +420602909909"},
      {"+CSCA: 0602909909,129", "SMS centrum: "},
      {"+CSCA: \"+4206", "SMS centrum: "},
  };
  for (const auto& c : cases) {
    Supervised h;
    h.Answer(c.line);
    EXPECT_EQ(h.supervision.centre_panel, c.panel) << c.line;
    EXPECT_TRUE(h.transcript.empty());
  }
}

TEST(Supervision, BarStaysAtZeroAndTheTickToZeroCounts) {
  Supervised h;
  h.supervision.synchro = 1;
  h.Tick();
  EXPECT_EQ(h.supervision.synchro, 0);
  EXPECT_EQ(h.state.StallTicks, 1);
  h.Tick();
  EXPECT_EQ(h.supervision.synchro, 0);
  EXPECT_EQ(h.state.StallTicks, 2);
}

}  // namespace
}  // namespace vardolin::testing
