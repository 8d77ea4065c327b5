// libFuzzer target for the line receiver, the dispatcher and the SIM
// sequences behind it, fed arbitrary bytes with the flags of LinkState in
// arbitrary states.
//
// The first four input bytes choose the starting state (flags, StepIndex,
// Moni, port number, whether bytes arrive one event each or in one batch);
// the rest is what the unit sends. Checked: no crash and no undefined
// behaviour (the build uses ASan and UBSan), and RxLine is empty after every
// carriage return whose line did not fail to convert.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/error.h"
#include "simcard/unit_engine.h"
#include "tests/support/fakes.h"

using namespace vardolin;
using namespace vardolin::testing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  Transcript transcript;
  LinkState state;
  FakePort port(transcript);
  FakePause pause(transcript);
  FakeLog log;
  FakeSupervisionSurface supervision;
  FakePhonebookSurface phonebook;
  FakeSmsSurface sms;
  FakeSequenceSurface sequences;
  UnitEngine engine(state, port, pause, log, supervision, phonebook, sms, sequences);
  DeviceLink& link = engine.link();

  const std::uint8_t flags = data[0];
  state.CentreQueried = flags & 1;
  state.DeviceReady = flags & 2;
  state.PhonebookWriting = flags & 4;
  state.SmsTextExpected = flags & 8;
  state.SmsWritePending = flags & 16;
  state.SmsDeleting = flags & 32;
  state.PhonebookDeletePending = flags & 64;
  supervision.moni = flags & 128;
  state.StepIndex = static_cast<std::int8_t>(data[1]);
  port.com_number = data[2] & 1;
  if (data[2] & 2) state.OperatorName = "\"Net\"";
  const bool one_byte_events = data[3] & 1;
  for (int step = 1; step <= 17; ++step) phonebook.entries[step] = step % 3 ? "+420601" : "";
  for (int slot = 1; slot <= 6; ++slot) sms.texts[slot] = " text";

  std::size_t pos = 4;
  while (pos < size) {
    const std::size_t n = one_byte_events ? 1 : size - pos;
    port.Receive(std::string_view(reinterpret_cast<const char*>(data + pos), n));
    const std::size_t before = port.rx.size();
    bool failed = false;
    try {
      link.receiver().ApdComPort1TriggerAvail(static_cast<std::uint16_t>(port.rx.size()));
    } catch (const ConversionError&) {
      failed = true;
    }
    const std::size_t consumed = before - port.rx.size();
    if (!failed && consumed > 0 && data[pos + consumed - 1] == '\r' && !state.RxLine.empty()) {
      std::abort();
    }
    // Bytes left after a failure are announced again, as the port does.
    pos += consumed == 0 ? n : consumed;
    port.rx.clear();
    if (supervision.synchro < 0 || supervision.synchro > kSynchroMax) std::abort();
  }
  if (transcript.size() > 100000) transcript.clear();
  return 0;
}
