// Each command that an answer operation sends: its pause, whether it goes
// out without a port, and what it does to DeviceReady.

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/harness.h"

namespace vardolin::testing {
namespace {

// One table entry, run twice on a fresh harness: once with port number 1 and once with 0, which
// stands for no port. Rows are filled by position, so the field order matters.
struct Row {
  const char* what;
  std::function<void(Harness&)> arrange;  // sets the flags the operation needs
  const char* line;                       // the answer that triggers it
  // Pauses and sends in the order they happen. The send must come last, because the run without a
  // port drops the final element.
  Transcript with_port;
  bool sends_without_port;
  // Expected with and without a port alike: a command held back for want of a port still leaves
  // the same mark.
  bool ready_after;  // DeviceReady after the operation (it was true before)
};

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"entry write", [](Harness& h) { h.state.PhonebookWriting = true; h.phonebook.entries[1] = "112"; },
       "OK", {"pause 200", "send AT+CPBW=,112,,\"MASTER1\"\r\n"}, true, false},
      {"entry skip", [](Harness& h) { h.state.PhonebookWriting = true; },
       "OK", {"pause 200", "send AT\r\n"}, true, false},
      {"read after write", [](Harness& h) { h.state.PhonebookWriting = true; h.state.StepIndex = 17; },
       "OK", {"pause 200", "pause 200", "send AT+CPBR=1,100\r\n"}, false, false},
      {"sms delete", [](Harness& h) { h.state.SmsDeleting = true; h.state.StepIndex = 1; },
       "OK", {"pause 100", "send AT+CMGD=2\r\n"}, false, false},
      {"first sms write", [](Harness& h) { h.state.SmsDeleting = true; h.state.SmsWritePending = true; h.state.StepIndex = 6; h.sms.recipients[1] = "+420601"; },
       "OK", {"pause 100", "send AT+CMGW=+420601\r\n"}, true, true},
      {"centre", [](Harness& h) { h.state.CentreQueried = false; },
       "OK", {"pause 100", "send AT+CSCA?\r\n"}, false, true},
      {"next sms write", [](Harness& h) { h.state.SmsWritePending = true; h.state.SmsStoreAwaited = true; h.state.StepIndex = 2; h.sms.recipients[3] = "+420603"; },
       "+CMGW: 2", {"pause 200", "send AT+CMGW=+420603\r\n"}, true, true},
      {"list after write", [](Harness& h) { h.state.SmsWritePending = true; h.state.SmsStoreAwaited = true; h.state.StepIndex = 6; },
       "+CMGW: 6", {"pause 100", "send AT+CSDH=1\r\n"}, false, false},
      {"list after its parameters", [](Harness& h) { h.state.SmsListPending = true; h.state.SmsListAfter = 1; },
       "OK", {"send AT+CMGL=ALL\r\n"}, false, false},
      {"operator on registration", [](Harness&) {},
       "+CREG: 0,1", {"pause 100", "send AT+COPS?\r\n"}, false, false},
      {"signal on registration", [](Harness& h) { h.state.OperatorName = "\"N\""; },
       "+CREG: 0,1", {"pause 100", "send AT+CSQ\r\n"}, false, false},
      {"operator on signal", [](Harness& h) { h.supervision.moni = false; },
       "+CSQ: 20,99", {"pause 100", "send AT+COPS?\r\n"}, false, false},
      {"call meter", [](Harness&) {},
       "+COPS: 0,0,\"N\"", {"pause 100", "send AT+CAMM?\r\n"}, false, false},
  };
  return rows;
}

TEST(CommandTable, EachRowsPausePortTestAndBusyMark) {
  for (const Row& row : Rows()) {
    for (std::uint16_t port : {1, 0}) {
      Harness h;
      h.state.CentreQueried = true;
      h.port.com_number = port;
      row.arrange(h);
      h.state.DeviceReady = true;
      h.Awaiting();
      h.Arrived(row.line);
      h.link.dispatcher().DispatchLine();
      // An information line comes before the final result of the command
      // it answers: what it decides goes out once that result has come.
      if (!h.state.Awaited.held().empty()) {
        EXPECT_STRNE(row.line, "OK") << row.what;
        h.Arrived("OK");
        h.link.dispatcher().DispatchLine();
        EXPECT_TRUE(h.state.Awaited.held().empty()) << row.what;
      }
      Transcript expected = row.with_port;
      if (port == 0 && !row.sends_without_port) expected.pop_back();
      EXPECT_EQ(h.transcript, expected) << row.what << " port " << port;
      EXPECT_EQ(h.state.DeviceReady, row.ready_after) << row.what << " port " << port;
    }
  }
}

// A command held behind another goes out only as it would have when it was
// decided: one that needs a port number is dropped, unsent, once the number
// is 0.
TEST(CommandTable, AHeldCommandThatNeedsAPortIsNotSentWhenThePortNumberIsZero) {
  Harness h;
  h.state.CentreQueried = true;
  h.Awaiting("AT+CREG?");
  h.Answer("+CREG: 0,1");
  ASSERT_EQ(h.state.Awaited.held().size(), 1u);
  h.port.com_number = 0;
  h.Ok();
  EXPECT_TRUE(h.Sent().empty());
  EXPECT_TRUE(h.state.Awaited.empty());
  ASSERT_FALSE(h.log.notes.empty());
  EXPECT_EQ(h.log.notes.back(), "\"AT+COPS?\" was not sent");
}

TEST(CommandTable, PromptReplyHasNoPauseNoLineEndAndGoesOutWithoutPort) {
  Harness h;
  h.port.com_number = 0;
  h.state.StepIndex = 1;
  h.state.SmsPromptAwaited = true;
  h.state.DeviceReady = true;
  // The prompt carries no line end, so it goes in through Feed instead of being set as a finished
  // RxLine.
  h.Feed("> ");
  EXPECT_EQ(h.transcript, (Transcript{"send \x1a"}));  // an empty text: byte 26 alone
  EXPECT_TRUE(h.state.DeviceReady);
}

}  // namespace
}  // namespace vardolin::testing
