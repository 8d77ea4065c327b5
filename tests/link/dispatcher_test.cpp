// The dispatcher's recognisers in their fixed order and the "OK" frame.

#include <gtest/gtest.h>

#include "link/answer_classifier.h"
#include "tests/support/harness.h"

namespace vardolin::testing {
namespace {

// Records which SIM operation the dispatcher chose.
struct SpySequences : NoSimSequences {
  std::vector<std::string> calls;
  void TakePhonebookEntry() override { calls.push_back("TakePhonebookEntry"); }
  void PhonebookWriteStep() override { calls.push_back("PhonebookWriteStep"); }
  void SmsDeleteStep() override { calls.push_back("SmsDeleteStep"); }
  void TakeStoredIndex() override { calls.push_back("TakeStoredIndex"); }
  void TakeSmsHeader() override { calls.push_back("TakeSmsHeader"); }
  void TakeSmsText() override { calls.push_back("TakeSmsText"); }
  void AnswerTextPrompt() override { calls.push_back("AnswerTextPrompt"); }
  void TakeSmsTextMore() override { calls.push_back("TakeSmsTextMore"); }
  Refusal TakeRefusal(const AwaitedCommand&) override {
    calls.push_back("TakeRefusal");
    return Refusal::kOutside;
  }
};

struct SpyLink {
  Transcript transcript;
  LinkState state;
  FakePort port{transcript};
  FakePause pause{transcript};
  FakeLog log;
  FakeSupervisionSurface surface;
  SpySequences spy;
  PacedSender sender{state, port, pause, log};
  DeviceLink link{state, sender, log, surface, spy};

  // Dispatches one line, arriving after `answers` went out, and names the
  // branch that took it.
  std::string Dispatch(const std::string& line, std::string_view answers = "AT") {
    std::vector<AwaitedCommand> lost;
    state.Awaited.Sent(answers, state.ReceivedBytes, lost);
    state.ReceivedBytes += line.size() + 2;
    state.LineFirstByte = state.ReceivedBytes - line.size();
    state.RxLine = line;
    const std::string centre = surface.centre_panel, op = surface.operator_panel;
    const int synchro = surface.synchro;
    const int level = state.SignalLevel;
    const bool ready = state.DeviceReady;
    try {
      link.dispatcher().DispatchLine();
    } catch (const Error&) {
      return "conversion error";
    }
    EXPECT_TRUE(state.RxLine.empty());
    if (!spy.calls.empty()) return spy.calls.back();
    if (!ready && state.DeviceReady) return "TakeOk";
    if (surface.centre_panel != centre) return "TakeCentreNumber";
    if (surface.synchro != synchro) return "TakeRegistration";
    if (state.SignalLevel != level) return "TakeSignalQuality";
    if (surface.operator_panel != op) return "TakeOperator";
    return "nothing";
  }
};

// Where the line arrives: which exchange runs.
enum Where : unsigned {
  kIdle = 0,
  kReady = 1,        // DeviceReady
  kReading = 2,      // a phonebook read runs
  kListing = 4,      // an SMS listing runs, before a header or between messages
  kFirstText = 8,    // the line after a "+CMGL" header (listing)
  kMoreText = 16,    // after the first text line of message 3 (listing)
  kStoreAwaited = 32,  // an SMS write waits for "+CMGW"
};

void Arrange(LinkState& state, unsigned where) {
  state.DeviceReady = where & kReady;
  state.PhonebookReading = where & kReading;
  state.SmsListing = where & (kListing | kFirstText | kMoreText);
  state.SmsTextExpected = where & kFirstText;
  state.SmsTextContinues = where & kMoreText;
  if (where & kMoreText) state.LastListedIndex = 3;
  state.SmsStoreAwaited = where & kStoreAwaited;
}

struct Case {
  const char* line;
  unsigned where;
  const char* kind;      // what the classifier names it
  const char* taken_by;  // the operation the dispatcher then calls
};

// Rows name where the line comes from: real answers of a module, and the
// awkward lines that decide the order.
const Case kCases[] = {
    {"OK", kIdle, "Ok", "TakeOk"},
    {"OK ", kIdle, "None", "nothing"},          // trailing blank: not the final result
    {"ok", kIdle, "None", "nothing"},           // lower case: not the final result
    {" OK", kFirstText, "SmsText", "TakeSmsText"},  // SMS text that reads like OK
    {"+CSCA: \"+420602909909\",145", kIdle, "CentreNumber", "TakeCentreNumber"},
    {"+CSCA +CMGW: 3", kStoreAwaited, "CentreNumber", "TakeCentreNumber"},  // the earlier wins
    {"+CMGW: 3", kStoreAwaited, "StoredIndex", "TakeStoredIndex"},
    {"+CMGW: 3", kIdle, "OutOfPlace", "nothing"},  // no write waits for it
    {"+CREG: 0,1", kIdle, "Registration", "TakeRegistration"},
    {"+CREG: 0,5", kIdle, "Registration", "TakeRegistration"},
    {"+CREG: 0,2", kIdle, "None", "nothing"},  // searching: not registered
    {"+CREG: 1,1", kIdle, "None", "nothing"},  // unsolicited form: not taken
    {"+CREG: 0,1 ", kIdle, "None", "nothing"},
    {"+CSQ: 17,99", kIdle, "SignalQuality", "TakeSignalQuality"},
    {"+CSQ: 17,99", kReading, "SignalQuality", "TakeSignalQuality"},  // unsolicited
    {"AT+CSQ", kIdle, "SignalQuality", "conversion error"},  // an echoed command has no number
    {"+COPS: 0,0,\"Kestrune Net\"", kIdle, "Operator", "TakeOperator"},
    {"+CSQ +COPS", kIdle, "SignalQuality", "conversion error"},  // +CSQ is tested first
    {"+CMGL: 1,\"STO UNSENT\",\"+420601\",,", kListing, "SmsHeader", "TakeSmsHeader"},
    {"+CMGL: 1,\"STO UNSENT\",\"+420601\",,", kIdle, "OutOfPlace", "nothing"},
    {"+CPBR: 1,\"112\",129,\"MASTER1\"", kReading, "PhonebookEntry", "TakePhonebookEntry"},
    // Another command's "OK" may have freed the link: the read still runs.
    {"+CPBR: 1,\"112\",129,\"MASTER1\"", kReading | kReady, "PhonebookEntry", "TakePhonebookEntry"},
    {"+CPBR: 1,\"112\",129,\"MASTER1\"", kIdle, "OutOfPlace", "nothing"},  // no read runs
    {"+CPBR: 1,\"112\",129,\"MASTER1\"", kFirstText, "SmsText", "TakeSmsText"},
    {"", kFirstText, "SmsText", "TakeSmsText"},
    {"", kIdle, "None", "nothing"},
    // Inside a listed text everything is text but the next header and "OK".
    {"+CSQ: 17,99", kFirstText, "SmsText", "TakeSmsText"},
    {"+CMGW: 9", kMoreText | kStoreAwaited, "SmsTextMore", "TakeSmsTextMore"},
    {"+CPBR: 1,\"+999\",129,\"MASTER1\"", kMoreText | kReading, "SmsTextMore", "TakeSmsTextMore"},
    // Between two messages: a header (whose order the SIM sequences check),
    // the final result, empty framing lines, the unit's unsolicited lines;
    // any other line is more text than one line.
    {"+CMGL: 2,\"REC READ\",\"+999\",,", kMoreText, "SmsHeader", "TakeSmsHeader"},
    {"+CMGL: 4,\"REC READ\",\"+420604\",,", kMoreText, "SmsHeader", "TakeSmsHeader"},
    {" +CMGL: 4,\"REC READ\",\"+420604\",,", kMoreText, "SmsTextMore", "TakeSmsTextMore"},
    {"OK", kMoreText, "Ok", "TakeOk"},
    {"ERROR", kMoreText, "SmsTextMore", "TakeSmsTextMore"},
    {"", kMoreText, "None", "nothing"},
    {"RING", kMoreText, "None", "nothing"},
    {"+CSQ: 17,99", kMoreText, "SignalQuality", "TakeSignalQuality"},
    {"+CMTI: \"SM\",9", kMoreText, "None", "nothing"},
    // Final error results.
    {"ERROR", kIdle, "FinalError", "TakeRefusal"},
    {"+CME ERROR: 20", kIdle, "FinalError", "TakeRefusal"},
    {"+CMS ERROR: 500", kIdle, "FinalError", "TakeRefusal"},
    {"ERROR ", kIdle, "None", "nothing"},
    {"+CAMM: \"000000\"", kIdle, "None", "nothing"},
};

TEST(Dispatcher, ClassifierNamesEachKindWhereItCanArrive) {
  for (const Case& c : kCases) {
    LinkState state;
    Arrange(state, c.where);
    EXPECT_EQ(KindName(ClassifyLine(c.line, state)), c.kind)
        << "line \"" << c.line << "\" where " << c.where;
  }
}

TEST(Dispatcher, EachKindGoesToItsOperation) {
  for (const Case& c : kCases) {
    SpyLink s;
    s.state.CentreQueried = true;
    Arrange(s.state, c.where);
    EXPECT_EQ(s.Dispatch(c.line), c.taken_by) << "line \"" << c.line << "\" where " << c.where;
  }
}

TEST(Dispatcher, RxLineEmptiedWhateverTheBranch) {
  SpyLink s;
  s.state.RxLine = "anything at all";
  s.link.dispatcher().DispatchLine();
  EXPECT_TRUE(s.state.RxLine.empty());
}

TEST(TakeOk, OkWithNoSequenceOnlyMarksReady) {
  SpyLink s;
  s.state.CentreQueried = true;
  s.Dispatch("OK");
  EXPECT_TRUE(s.state.DeviceReady);
  EXPECT_TRUE(s.spy.calls.empty());
  EXPECT_TRUE(s.transcript.empty());
}

TEST(TakeOk, BothSequenceFlagsRunThePhonebookStepOnly) {
  SpyLink s;
  s.state.CentreQueried = true;
  s.state.PhonebookWriting = true;
  s.state.SmsDeleting = true;
  s.Dispatch("OK");
  EXPECT_EQ(s.spy.calls, (std::vector<std::string>{"PhonebookWriteStep"}));
  s.state.PhonebookWriting = false;
  s.Dispatch("OK");
  EXPECT_EQ(s.spy.calls.back(), "SmsDeleteStep");
}

TEST(TakeOk, DeletionNeedsTwoOksToFreeTheLink) {
  SpyLink s;
  s.state.CentreQueried = true;
  s.state.PhonebookDeletePending = true;
  // An "OK" to another command (a supervision question sent before the
  // click) frees nothing while the deletion's own result has not come.
  s.Dispatch("OK", "AT+CSQ");
  EXPECT_FALSE(s.state.DeviceReady);
  EXPECT_TRUE(s.state.PhonebookDeletePending);
  s.Dispatch("OK", "AT+CPBW=3");
  EXPECT_FALSE(s.state.DeviceReady);
  EXPECT_FALSE(s.state.PhonebookDeletePending);
  s.Dispatch("OK", "AT+CPBR=1,100");
  EXPECT_TRUE(s.state.DeviceReady);
}

TEST(TakeOk, AsksForTheCentreOnceAfterTheFlagIsCleared) {
  SpyLink s;
  s.state.CentreQueried = false;
  s.Dispatch("OK");
  s.Dispatch("OK");
  EXPECT_EQ(s.transcript, (Transcript{"pause 100", "send AT+CSCA?\r\n"}));
  EXPECT_TRUE(s.state.DeviceReady);  // the question leaves the link free
}

TEST(TakeOk, CentreQuestionWithoutPortPausesButSendsNothing) {
  SpyLink s;
  s.port.com_number = 0;
  s.Dispatch("OK");
  EXPECT_EQ(s.transcript, (Transcript{"pause 100"}));
  EXPECT_TRUE(s.state.CentreQueried);
}

}  // namespace
}  // namespace vardolin::testing
