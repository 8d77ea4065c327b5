#include <string_view>

#include "link/dispatcher.h"

namespace vardolin {

namespace {
bool Contains(std::string_view line, std::string_view marker) {
  return line.find(marker) != std::string_view::npos;
}
}  // namespace

// The recognisers, in their fixed order; the first that succeeds decides.
// "OK" and the two registration answers must equal the whole line; the other
// markers may stand anywhere in it. Order matters: a line holding two markers
// goes to the earlier recogniser.
void Dispatcher::DispatchLine() {
  const std::string& line = state_.RxLine;
  if (line == "OK") {
    TakeOk();
  } else if (Contains(line, "+CSCA")) {
    supervision_.TakeCentreNumber();
  } else if (Contains(line, "+CMGW")) {
    sequences_.TakeStoredIndex();
  } else if (line == "+CREG: 0,1" || line == "+CREG: 0,5") {
    supervision_.TakeRegistration();
  } else if (Contains(line, "+CSQ")) {
    supervision_.TakeSignalQuality();
  } else if (Contains(line, "+COPS")) {
    supervision_.TakeOperator();
  } else if (Contains(line, "+CMGL")) {
    sequences_.TakeSmsHeader();
  } else if (Contains(line, "+CPBR") && !state_.DeviceReady) {
    sequences_.TakePhonebookEntry();
  } else if (state_.SmsTextExpected) {
    sequences_.TakeSmsText();
  }
  // Not reached when an operation threw: the failed line then keeps what the
  // operation left of it, and the next bytes are appended to that.
  state_.RxLine.clear();
}

// The "OK" frame. Every "OK" runs all four steps, whatever command it
// answers, so an "OK" to a supervision question also moves a running
// sequence on by one step.
void Dispatcher::TakeOk() {
  state_.DeviceReady = true;
  if (state_.PhonebookDeletePending) {
    // The "OK" of a deletion must not free the link: the read sent behind
    // the deletion is still running, and its own "OK" frees it.
    state_.DeviceReady = false;
    state_.PhonebookDeletePending = false;
  }
  if (state_.PhonebookWriting) {
    sequences_.PhonebookWriteStep();
  } else if (state_.SmsDeleting) {
    sequences_.SmsDeleteStep();
  }
  supervision_.AskCentre();
}

}  // namespace vardolin
