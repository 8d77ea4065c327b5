// The line receiver: bytes in, log lines and dispatched lines out, the same
// however the bytes are cut into events.

#include <gtest/gtest.h>

#include "tests/support/harness.h"

namespace vardolin::testing {
namespace {

// A realistic stretch of the unit's traffic, framed as the module frames it:
// the end of a phonebook read, then supervision.
const std::string kTraffic =
    "\r\n+CPBR: 1,\"112\",129,\"MASTER1\"\r\n"
    "\r\n+CPBR: 2,\"+420601234567\",145,\"TEST1\"\r\n\r\nOK\r\n"
    "\r\n+CREG: 0,1\r\n\r\nOK\r\n"
    "\r\n+COPS: 0,0,\"Kestrune Net\"\r\n"  // leaves the link busy (AT+CAMM? sent)
    "\r\n+CSQ: 17,99\r\n\r\nOK\r\n";

struct Outcome {
  std::vector<std::string> log;
  std::vector<std::string> sent;
  std::vector<std::string> tree;
};

Outcome RunEvents(const std::vector<std::string>& events) {
  Harness h;
  h.state.CentreQueried = true;
  h.state.DeviceReady = false;
  h.state.PhonebookReading = true;  // the "+CPBR" lines answer a read
  for (const std::string& e : events) h.Feed(e);
  // What was decided: sent, or held behind a command that still waits (fed
  // all at once, the answers arrive before the commands they would answer
  // went out).
  std::vector<std::string> decided = h.Sent();
  for (const AwaitedCommand& held : h.state.Awaited.held()) decided.push_back(held.text + "\r\n");
  return {h.log.lines, decided, h.phonebook.tree};
}

TEST(LineReceiver, SameLinesWhetherWholeByteByByteOrSplitAtRandom) {
  const Outcome whole = RunEvents({kTraffic});
  std::vector<std::string> bytes;
  for (char c : kTraffic) bytes.emplace_back(1, c);
  const Outcome single = RunEvents(bytes);
  EXPECT_EQ(single.log, whole.log);
  EXPECT_EQ(single.sent, whole.sent);
  EXPECT_EQ(single.tree, whole.tree);
  for (unsigned seed = 1; seed <= 20; ++seed) {
    const Outcome split = RunEvents(SplitRandomly(kTraffic, seed));
    EXPECT_EQ(split.log, whole.log) << "seed " << seed;
    EXPECT_EQ(split.sent, whole.sent) << "seed " << seed;
  }
  // Every answer line is preceded by the empty line that its leading CR ends.
  ASSERT_GE(whole.log.size(), 4u);
  EXPECT_EQ(whole.log[0], "");
  EXPECT_EQ(whole.log[1], "+CPBR: 1,\"112\",129,\"MASTER1\"");
  EXPECT_EQ(whole.log[2], "");
  EXPECT_EQ(whole.tree, (std::vector<std::string>{"1:MASTER1[112]", "2:TEST1[+420601234567]"}));
}

TEST(LineReceiver, DropsControlBytesAndKeepsHighBytes) {
  Harness h;
  h.Feed(std::string("A\tB\x01\x0c\x0e\x1f", 7) + "\x7f\xe9\xff\r");
  ASSERT_EQ(h.log.lines.size(), 1u);
  EXPECT_EQ(h.log.lines[0], "AB\x7f\xe9\xff");
  h.Feed(std::string("\0x\r", 3));
  EXPECT_EQ(h.log.lines.back(), "x");
}

TEST(LineReceiver, EmptyLinesAreLoggedAndLedLightsAlsoForZeroCount) {
  Harness h;
  h.link.receiver().ApdComPort1TriggerAvail(0);
  EXPECT_TRUE(h.log.led);
  EXPECT_TRUE(h.log.lines.empty());
  h.Feed("\r\r");
  EXPECT_EQ(h.log.lines, (std::vector<std::string>{"", ""}));
  h.link.supervision().Timer1Timer();
  EXPECT_FALSE(h.log.led);
}

TEST(LineReceiver, ReadsExactlyCountBytesAndLeavesTheRest) {
  Harness h;
  h.port.Receive("OK\rAB\r");
  h.link.receiver().ApdComPort1TriggerAvail(3);
  EXPECT_EQ(h.log.lines, (std::vector<std::string>{"OK"}));
  EXPECT_EQ(h.port.rx.size(), 3u);
}

TEST(LineReceiver, PromptAnsweredOnceWhenItsBlankArrivesEvenAcrossEvents) {
  Harness h;
  h.state.StepIndex = 2;
  h.state.SmsPromptAwaited = true;  // "AT+CMGW=" went out
  h.sms.texts[2] = " Lift one stuck";
  h.Feed("\r\n>");
  EXPECT_TRUE(h.Sent().empty());
  h.Feed(" ");
  EXPECT_EQ(h.Sent(), (std::vector<std::string>{" Lift one stuck\x1a"}));
  // More text on the prompt line does not answer again; the line is logged
  // whole at its carriage return.
  h.Feed("> x\r");
  EXPECT_EQ(h.Sent().size(), 1u);
  EXPECT_EQ(h.log.lines.back(), "> > x");
  // The next line may carry a prompt of its own, once the next write waits
  // for one.
  h.state.SmsPromptAwaited = true;
  h.Feed("> ");
  EXPECT_EQ(h.Sent().size(), 2u);
}

TEST(LineReceiver, PromptOutsideSlotsGetsNoReply) {
  for (int step : {0, 7, -1}) {
    Harness h;
    h.state.StepIndex = step;
    h.state.SmsPromptAwaited = true;
    h.Feed("\r\n> \r\n");
    EXPECT_TRUE(h.Sent().empty()) << step;
    EXPECT_EQ(h.log.lines.back(), "> ");
  }
}

// "> " at the start of a line is the unit's prompt only while a write waits
// for one: a listed text that begins so gets no reply.
TEST(LineReceiver, PromptNobodyWaitsForGetsNoReply) {
  Harness h;
  h.state.StepIndex = 2;
  h.sms.texts[2] = " Lift one stuck";
  h.Feed("\r\n> hello\r\n");
  EXPECT_TRUE(h.Sent().empty());
  EXPECT_EQ(h.log.lines.back(), "> hello");
}

TEST(LineReceiver, ConversionErrorEndsTheEventDropsTheLineAndKeepsTheUnreadBytes) {
  Harness h;
  h.state.SignalLevel = 5;
  h.Awaiting("AT+CSQ");
  h.Feed("+CSQ: x,99\rOK\r");
  ASSERT_EQ(h.errors.size(), 1u);
  EXPECT_EQ(h.errors[0], "'x' is not a valid integer value");
  // The failed line was logged and dropped; "OK\r" waits unread in the port.
  EXPECT_EQ(h.log.lines, (std::vector<std::string>{"+CSQ: x,99"}));
  EXPECT_TRUE(h.state.RxLine.empty());
  EXPECT_EQ(h.port.rx.size(), 3u);
  EXPECT_EQ(h.state.SignalLevel, 5);
  EXPECT_FALSE(h.state.DeviceReady);
  // The next event goes on with a line of its own: the "OK" answers the
  // question, not the remains of the failed line.
  h.Announce();
  EXPECT_EQ(h.log.lines.back(), "OK");
  EXPECT_TRUE(h.state.RxLine.empty());
  EXPECT_TRUE(h.state.DeviceReady);
  // A second garbled line in a row takes nothing after it with it.
  h.Awaiting("AT+CSQ");
  h.Feed("+CSQ: +CSQ\r+CSQ: +CSQ\r");
  h.Announce();
  EXPECT_EQ(h.errors.size(), 3u);
  h.Feed("+CSQ: 17,99\rOK\r");
  EXPECT_EQ(h.state.SignalLevel, 17);
  EXPECT_TRUE(h.state.DeviceReady);
}

// A line without end is cut at 4 KiB: the rest is dropped up to its
// carriage return, said once in the log, and the next line is whole again.
TEST(LineReceiver, LongLineIsCutAtItsBoundAndTheNextLineIsWhole) {
  Harness h;
  h.state.CentreQueried = true;
  h.Awaiting();
  for (int i = 0; i < 25; ++i) h.Feed(std::string(4000, 'a'));
  EXPECT_TRUE(h.log.lines.empty());
  EXPECT_EQ(h.state.RxLine.size(), LineReceiver::kMaxLine);
  EXPECT_EQ(h.log.notes, (std::vector<std::string>{"line too long: cut at 4096 bytes"}));
  h.Feed("aaaa\rOK\r");
  ASSERT_EQ(h.log.lines.size(), 2u);
  EXPECT_EQ(h.log.lines[0], std::string(LineReceiver::kMaxLine, 'a'));
  EXPECT_EQ(h.log.lines[1], "OK");
  EXPECT_TRUE(h.state.DeviceReady);
  EXPECT_EQ(h.log.notes.size(), 1u);
  // A line of exactly the bound is kept whole and says nothing.
  h.Feed(std::string(LineReceiver::kMaxLine, 'b') + "\r");
  EXPECT_EQ(h.log.lines.back(), std::string(LineReceiver::kMaxLine, 'b'));
  EXPECT_EQ(h.log.notes.size(), 1u);
}

}  // namespace
}  // namespace vardolin::testing
