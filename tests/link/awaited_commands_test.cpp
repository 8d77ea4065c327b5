// Which command a final result answers, on a line that loses commands and
// doubles or delays results.

#include <gtest/gtest.h>

#include "link/awaited_commands.h"

namespace vardolin {
namespace {

// A line as the rule sees it: commands go out at the unit's current byte
// count, the unit's lines arrive as numbered bytes.
struct Line {
  AwaitedCommands awaited;
  std::uint64_t bytes = 0;  // the unit's bytes so far
  std::vector<AwaitedCommand> pushed_out;

  std::uint64_t Send(std::string_view text) { return awaited.Sent(text, bytes, pushed_out); }
  // A line of `size` bytes arrives; returns the number of its first byte.
  std::uint64_t Arrive(std::size_t size = 6) {
    const std::uint64_t first = bytes + 1;
    bytes += size;
    return first;
  }
  Attribution Result(bool ok = true) { return awaited.TakeResult(Arrive(), ok); }
  std::vector<std::string> Info(std::string_view line) {
    std::vector<std::string> texts;
    for (const AwaitedCommand& c : awaited.TakeInformation(line, Arrive(line.size())))
      texts.push_back(c.text);
    return texts;
  }
  std::vector<std::string> Ticks(int quiet) {
    std::vector<std::string> texts;
    for (int i = 0; i < quiet; ++i) {
      for (const AwaitedCommand& c : awaited.Tick(false)) texts.push_back(c.text);
    }
    return texts;
  }
};

using Kind = Attribution::Kind;

TEST(AwaitedCommands, OnACleanLineEachResultAnswersTheOldestCommand) {
  Line line;
  line.Send("AT+CPBW=,112,,\"MASTER1\"");
  line.Send("AT+CREG?");
  Attribution first = line.Result();
  EXPECT_EQ(first.kind, Kind::kAnswer);
  EXPECT_EQ(first.command.text, "AT+CPBW=,112,,\"MASTER1\"");
  EXPECT_TRUE(line.Info("+CREG: 0,1").empty());
  EXPECT_EQ(line.Result().command.text, "AT+CREG?");
  EXPECT_TRUE(line.awaited.empty());
}

TEST(AwaitedCommands, AResultThatArrivedBeforeACommandWentOutIsNotItsAnswer) {
  Line line;
  line.Send("AT+CPBW=,112,,\"MASTER1\"");
  // Both copies of a doubled "OK" arrive before the next command goes out.
  const std::uint64_t first = line.Arrive();
  const std::uint64_t second = line.Arrive();
  EXPECT_EQ(line.awaited.TakeResult(first, true).kind, Kind::kAnswer);
  line.Send("AT+CPBW=,113,,\"MASTER2\"");
  EXPECT_EQ(line.awaited.TakeResult(second, true).kind, Kind::kNobody);
  // The next command's own result is still its own.
  const Attribution own = line.Result();
  EXPECT_EQ(own.kind, Kind::kAnswer);
  EXPECT_EQ(own.command.text, "AT+CPBW=,113,,\"MASTER2\"");
}

// A question lost on the line; the unit answers the next command, whose
// information answer names it.
TEST(AwaitedCommands, AnInformationAnswerShowsTheCommandsBeforeItLost) {
  const struct {
    const char* later;
    const char* answer;
  } cases[] = {
      {"AT+CPBR=1,100", "+CPBR: 1,\"112\",129,\"MASTER1\""},
      {"AT+CMGL=ALL", "+CMGL: 1,\"STO UNSENT\",\"+420601\",,"},
      {"AT+CMGW=+420601", "+CMGW: 1"},
      {"AT+CSCA?", "+CSCA: \"+420602909909\",145"},
      {"AT+COPS?", "+COPS: 0,0,\"Kestrune Net\""},
      {"AT+CAMM?", "+CAMM: \"000000\""},
      {"AT+CREG?", "+CREG: 0,1"},
      {"AT+CREG?", "+CREG: 0,2"},  // not registered: still its answer
  };
  for (const auto& c : cases) {
    Line line;
    line.Send("AT+CREG?");
    line.Send("AT^SPBD=SM");
    line.Send(c.later);
    const std::vector<std::string> lost = line.Info(c.answer);
    if (std::string(c.later) == "AT+CREG?") {
      // The first question is the one answered: nothing before it.
      EXPECT_TRUE(lost.empty()) << c.answer;
      continue;
    }
    EXPECT_EQ(lost, (std::vector<std::string>{"AT+CREG?", "AT^SPBD=SM"})) << c.answer;
    EXPECT_EQ(line.Result().command.text, c.later) << c.answer;
  }
}

// A question always gets its information answer before its "OK": an "OK"
// without it belongs to the command sent behind the question, which was lost.
TEST(AwaitedCommands, AnOkWithoutTheQuestionsInformationAnswersTheNextCommand) {
  for (const char* question : {"AT+CREG?", "AT+CSQ", "AT+COPS?", "AT+CSCA?", "AT+CAMM?",
                               "AT+CMGW=+420601"}) {
    Line line;
    line.Send(question);
    line.Send("AT^SPBD=SM");
    const Attribution ok = line.Result();
    EXPECT_EQ(ok.command.text, "AT^SPBD=SM") << question;
    ASSERT_EQ(ok.lost.size(), 1u) << question;
    EXPECT_EQ(ok.lost[0].text, question);
  }
  // An error result needs no information answer: it is the question's.
  Line refused;
  refused.Send("AT+CREG?");
  refused.Send("AT^SPBD=SM");
  EXPECT_EQ(refused.Result(false).command.text, "AT+CREG?");
  // With its information answer, the "OK" is the question's own.
  Line answered;
  answered.Send("AT+CSQ");
  answered.Send("AT^SPBD=SM");
  answered.Info("+CSQ: 20,99");
  EXPECT_EQ(answered.Result().command.text, "AT+CSQ");
  // Alone, the question keeps an "OK" that came without it; and an "OK"
  // that arrived before the next command went out is not the next one's.
  Line alone;
  alone.Send("AT+COPS?");
  const std::uint64_t early = alone.Arrive();
  alone.Send("AT");
  const Attribution kept = alone.awaited.TakeResult(early, true);
  EXPECT_EQ(kept.command.text, "AT+COPS?");
  EXPECT_TRUE(kept.lost.empty());
  // A command with no information answer of its own keeps its "OK".
  Line plain;
  plain.Send("AT+CPBW=,112,,\"MASTER1\"");
  plain.Send("AT");
  EXPECT_EQ(plain.Result().command.text, "AT+CPBW=,112,,\"MASTER1\"");
}

TEST(AwaitedCommands, LinesThatAnyCommandMayGetShowNothing) {
  for (const char* answer : {"+CSQ: 17,99", "+CREG: 1", "RING", "", "+CMTI: \"SM\",3",
                             " +CPBR: 1,\"1\",129,\"X\""}) {
    Line line;
    line.Send("AT+CPBW=,112,,\"MASTER1\"");
    line.Send("AT+CPBR=1,100");
    EXPECT_TRUE(line.Info(answer).empty()) << answer;
    EXPECT_EQ(line.awaited.size(), 2u) << answer;
  }
}

TEST(AwaitedCommands, AnAnswerForACommandNotSentYetShowsNothing) {
  Line line;
  line.Send("AT+CPBW=,112,,\"MASTER1\"");
  const std::uint64_t first = line.Arrive();  // "+CPBR" of some earlier read
  line.Send("AT+CPBR=1,100");
  EXPECT_TRUE(line.awaited.TakeInformation("+CPBR: 1,\"1\",129,\"X\"", first).empty());
  EXPECT_EQ(line.awaited.size(), 2u);
}

TEST(AwaitedCommands, SilenceLongerThanAnyAnswerLosesWhatWaits) {
  Line line;
  line.Send("AT+COPS?");
  EXPECT_TRUE(line.Ticks(AwaitedCommands::kQuietTicks).empty());
  // A byte from the unit starts the count again.
  line.awaited.Tick(true);
  EXPECT_TRUE(line.Ticks(AwaitedCommands::kQuietTicks).empty());
  EXPECT_EQ(line.Ticks(1), std::vector<std::string>{"AT+COPS?"});
  EXPECT_TRUE(line.awaited.empty());
  // A command sent after it has its own time: only the oldest was lost.
  line.Send("AT+CSQ");
  line.Ticks(2);
  line.Send("AT+CAMM?");
  EXPECT_EQ(line.Ticks(AwaitedCommands::kQuietTicks - 1), std::vector<std::string>{"AT+CSQ"});
  EXPECT_EQ(line.awaited.size(), 1u);
}

TEST(AwaitedCommands, AResultAfterTheCommandWasGivenUpIsTakenAsLate) {
  Line line;
  line.Send("AT^SPBD=SM");
  ASSERT_EQ(line.Ticks(AwaitedCommands::kQuietTicks + 1).size(), 1u);
  const Attribution late = line.Result();
  EXPECT_EQ(late.kind, Kind::kLate);
  EXPECT_EQ(late.command.text, "AT^SPBD=SM");
  EXPECT_EQ(line.Result().kind, Kind::kNobody);  // claimed once only

  // Once the unit has answered a later command, the given-up one's answer
  // can no longer come: a stray result then answers nobody.
  line.Send("AT+CPBW=,1,,\"MASTER1\"");
  line.Ticks(AwaitedCommands::kQuietTicks + 1);
  line.Send("AT+CPBW=,2,,\"MASTER2\"");
  EXPECT_EQ(line.Result().command.text, "AT+CPBW=,2,,\"MASTER2\"");
  EXPECT_EQ(line.Result().kind, Kind::kNobody);
}

TEST(AwaitedCommands, AtMostKMaxWaitAndTheOldestIsPushedOut) {
  Line line;
  for (std::size_t i = 0; i < AwaitedCommands::kMax + 2; ++i) {
    line.Send("AT" + std::to_string(i));
  }
  EXPECT_EQ(line.awaited.size(), AwaitedCommands::kMax);
  ASSERT_EQ(line.pushed_out.size(), 2u);
  EXPECT_EQ(line.pushed_out[0].text, "AT0");
  EXPECT_EQ(line.awaited.front().text, "AT2");
}

// Rule 5: while a command is on the line, what is decided is held in
// order; a supervision question is held once, a step every time.
TEST(AwaitedCommands, OneCommandOnTheLineTheRestHeldInOrder) {
  Line line;
  std::vector<AwaitedCommand> lost;
  EXPECT_FALSE(line.awaited.MustHold());
  line.Send("AT^SPBD=SM");
  ASSERT_TRUE(line.awaited.MustHold());
  const std::uint64_t question = line.awaited.Hold("AT+CREG?", false, true, lost);
  EXPECT_EQ(line.awaited.Hold("AT+CREG?", false, true, lost), question);
  const std::uint64_t write = line.awaited.Hold("AT+CPBW=,1,,\"A\"", true, false, lost);
  const std::uint64_t again = line.awaited.Hold("AT+CPBW=,1,,\"A\"", true, false, lost);
  EXPECT_NE(write, again);
  EXPECT_TRUE(lost.empty());
  EXPECT_EQ(line.awaited.size(), 4u);
  EXPECT_EQ(line.awaited.front().text, "AT^SPBD=SM");
  EXPECT_TRUE(line.awaited.Waits(write));
  // Nothing goes out while the purge waits.
  EXPECT_FALSE(line.awaited.TakeHeld().has_value());
  EXPECT_EQ(line.Result().command.text, "AT^SPBD=SM");
  std::optional<AwaitedCommand> next = line.awaited.TakeHeld();
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(next->id, question);
  EXPECT_TRUE(next->port_test);
  line.awaited.SentHeld(*next, line.bytes);
  EXPECT_FALSE(line.awaited.TakeHeld().has_value());
  // The question's answer is its own; a write dropped never goes out.
  EXPECT_TRUE(line.Info("+CREG: 0,1").empty());
  EXPECT_EQ(line.Result().command.id, question);
  EXPECT_TRUE(line.awaited.DropHeld(write));
  EXPECT_FALSE(line.awaited.DropHeld(write));
  next = line.awaited.TakeHeld();
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(next->id, again);
  EXPECT_TRUE(next->busy);
  EXPECT_TRUE(line.awaited.empty());
}

TEST(AwaitedCommands, HeldCommandsStayBoundedAndWhatIsGivenUpMayAnswerLate) {
  Line line;
  std::vector<AwaitedCommand> lost;
  line.Send("AT+CPBR=1,100");
  for (int i = 0; i < 100; ++i) line.awaited.Hold("AT+CMGD=" + std::to_string(i), false, true, lost);
  EXPECT_EQ(line.awaited.size(), AwaitedCommands::kMax);
  // The oldest held ones were pushed out, never the one on the line.
  ASSERT_EQ(lost.size(), 100u - (AwaitedCommands::kMax - 1));
  EXPECT_EQ(lost.front().text, "AT+CMGD=0");
  EXPECT_EQ(line.awaited.front().text, "AT+CPBR=1,100");
  // Given up at once, the read's result that still comes is late.
  const std::vector<AwaitedCommand> given_up = line.awaited.GiveUp();
  ASSERT_EQ(given_up.size(), 1u);
  EXPECT_EQ(given_up.front().text, "AT+CPBR=1,100");
  const Attribution late = line.Result();
  EXPECT_EQ(late.kind, Kind::kLate);
  EXPECT_EQ(late.command.text, "AT+CPBR=1,100");
  line.awaited.Clear();
  EXPECT_TRUE(line.awaited.empty());
  EXPECT_TRUE(line.awaited.held().empty());
}

TEST(AwaitedCommands, IdsAreUniqueAndNeverZero) {
  Line line;
  const std::uint64_t a = line.Send("AT");
  const std::uint64_t b = line.Send("AT");
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_TRUE(line.awaited.Waits(b));
  line.Result();
  EXPECT_FALSE(line.awaited.Waits(a));
}

}  // namespace
}  // namespace vardolin
