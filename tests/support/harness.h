#pragma once
// The device link and the SIM sequences wired to recording fakes, as TForm1
// wires them to the real window and port.

#include <exception>
#include <string>
#include <vector>

#include "platform/error.h"
#include "simcard/unit_engine.h"
#include "tests/support/fakes.h"

namespace vardolin::testing {

struct Harness {
  Transcript transcript;
  LinkState state;
  FakePort port{transcript};
  FakePause pause{transcript};
  FakeLog log;
  FakeSupervisionSurface supervision;
  FakePhonebookSurface phonebook;
  FakeSmsSurface sms;
  FakeSequenceSurface sequences;
  UnitEngine engine{state, port, pause, log, supervision, phonebook, sms, sequences};
  SimOperations& sim = engine.sim();
  DeviceLink& link = engine.link();
  std::vector<std::string> errors;  // what the error box would have shown

  // Delivers the bytes as one "characters waiting" event, as the port does:
  // every byte waiting is announced; an error ends the event and leaves the
  // unread bytes waiting for the next one.
  void Feed(std::string_view bytes) {
    port.Receive(bytes);
    Announce();
  }
  void Announce() {
    try {
      link.receiver().ApdComPort1TriggerAvail(static_cast<std::uint16_t>(port.rx.size()));
    } catch (const std::exception& e) {
      errors.emplace_back(e.what());
    }
  }
  // Feeds the bytes cut at random points, one event per piece.
  void FeedSplit(const std::string& bytes, unsigned seed) {
    for (const std::string& piece : SplitRandomly(bytes, seed)) Feed(piece);
  }
  // As if `command` had gone out now and waited for its result, without a
  // send in the transcript (for tests that arrange the flags by hand).
  void Awaiting(std::string_view command = "AT") {
    std::vector<AwaitedCommand> lost;
    state.Awaited.Sent(command, state.ReceivedBytes + port.rx.size(), lost);
  }
  // Puts `line` in RxLine as if it had just arrived, for a direct
  // DispatchLine().
  void Arrived(const std::string& line) {
    state.ReceivedBytes += port.rx.size() + line.size() + 2;
    state.LineFirstByte = state.ReceivedBytes - line.size();
    state.RxLine = line;
  }

  // A framed answer line as the unit sends it: CR LF before and after.
  void Answer(std::string_view line) { Feed("\r\n" + std::string(line) + "\r\n"); }
  void Ok() { Answer("OK"); }

  // The sends of the transcript only, without "send ".
  std::vector<std::string> Sent() const {
    std::vector<std::string> sent;
    for (const std::string& e : transcript)
      if (e.rfind("send ", 0) == 0) sent.push_back(e.substr(5));
    return sent;
  }
  void Forget() { transcript.clear(); }
};

}  // namespace vardolin::testing
