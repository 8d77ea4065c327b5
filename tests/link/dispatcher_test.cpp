// The dispatcher's recognisers in their fixed order and the "OK" frame.

#include <gtest/gtest.h>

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

  // Dispatches one line and names the branch that took it.
  std::string Dispatch(const std::string& line) {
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

struct Case {
  const char* line;
  bool device_ready;
  bool text_expected;
  const char* taken_by;
};

// Rows name where the line comes from: real answers of a module, and the
// awkward lines that decide the order.
const Case kCases[] = {
    {"OK", false, false, "TakeOk"},
    {"OK ", false, false, "nothing"},                 // trailing blank: not the final result
    {"ok", false, false, "nothing"},                  // lower case: not the final result
    {" OK", false, true, "TakeSmsText"},              // SMS text that reads like OK
    {"+CSCA: \"+420602909909\",145", false, false, "TakeCentreNumber"},
    {"+CSCA +CMGW: 3", false, false, "TakeCentreNumber"},  // both markers: the earlier wins
    {"+CMGW: 3", false, false, "TakeStoredIndex"},
    {"+CREG: 0,1", false, false, "TakeRegistration"},
    {"+CREG: 0,5", false, false, "TakeRegistration"},
    {"+CREG: 0,2", false, false, "nothing"},  // searching: not registered
    {"+CREG: 1,1", false, false, "nothing"},  // unsolicited form: not taken
    {"+CREG: 0,1 ", false, false, "nothing"},
    {"+CSQ: 17,99", false, false, "TakeSignalQuality"},
    {"AT+CSQ", false, false, "conversion error"},  // an echoed command has no number
    {"+COPS: 0,0,\"Kestrune Net\"", false, false, "TakeOperator"},
    {"+CSQ +COPS", false, false, "conversion error"},  // +CSQ is tested first
    {"+CMGL: 1,\"STO UNSENT\",\"+420601\",,", false, false, "TakeSmsHeader"},
    {"+CPBR: 1,\"112\",129,\"MASTER1\"", false, false, "TakePhonebookEntry"},
    {"+CPBR: 1,\"112\",129,\"MASTER1\"", true, false, "nothing"},  // only while busy
    {"+CPBR: 1,\"112\",129,\"MASTER1\"", true, true, "TakeSmsText"},
    {"", false, true, "TakeSmsText"},
    {"", false, false, "nothing"},
    {"ERROR", false, false, "nothing"},
    {"+CMS ERROR: 500", false, false, "nothing"},
    {"+CAMM: \"000000\"", false, false, "nothing"},
};

TEST(Dispatcher, RecognisersInTheirFixedOrder) {
  for (const Case& c : kCases) {
    SpyLink s;
    s.state.CentreQueried = true;
    s.state.DeviceReady = c.device_ready;
    s.state.SmsTextExpected = c.text_expected;
    EXPECT_EQ(s.Dispatch(c.line), c.taken_by)
        << "line \"" << c.line << "\" ready " << c.device_ready;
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
  s.Dispatch("OK");
  EXPECT_FALSE(s.state.DeviceReady);
  EXPECT_FALSE(s.state.PhonebookDeletePending);
  s.Dispatch("OK");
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
