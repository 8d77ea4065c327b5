#include "link/dispatcher.h"

#include "link/answer_classifier.h"
#include "link/commands.h"

namespace vardolin {

// Each kind of answer goes to the one operation that owns it; what kind a
// line is, and the order in which the recognisers are tried, is decided by
// the classifier (answer_classifier.h).
void Dispatcher::DispatchLine() {
  switch (ClassifyLine(state_.RxLine, state_)) {
    case AnswerKind::kOk: TakeOk(); break;
    case AnswerKind::kFinalError: TakeFinalError(); break;
    case AnswerKind::kCentreNumber: supervision_.TakeCentreNumber(); break;
    case AnswerKind::kStoredIndex: sequences_.TakeStoredIndex(); break;
    case AnswerKind::kRegistration: supervision_.TakeRegistration(); break;
    case AnswerKind::kSignalQuality: supervision_.TakeSignalQuality(); break;
    case AnswerKind::kOperator: supervision_.TakeOperator(); break;
    case AnswerKind::kSmsHeader: sequences_.TakeSmsHeader(); break;
    case AnswerKind::kPhonebookEntry: sequences_.TakePhonebookEntry(); break;
    case AnswerKind::kSmsText: sequences_.TakeSmsText(); break;
    case AnswerKind::kSmsTextMore: sequences_.TakeSmsTextMore(); break;
    case AnswerKind::kOutOfPlace:
    case AnswerKind::kNone: break;
  }
  // Not reached when an operation threw: the failed line then keeps what the
  // operation left of it, and the next bytes are appended to that.
  state_.RxLine.clear();
}

// The "OK" frame. Every "OK" runs all its steps, whatever command it
// answers, so an "OK" to a supervision question also moves a running
// sequence on by one step.
void Dispatcher::TakeOk() { OkFrame(TakeAwaited()); }

void Dispatcher::OkFrame(const std::optional<std::string>& answered) {
  if (answered) sequences_.CommandAnswered(*answered);
  // Without a record of what was sent, the "OK" of a deletion is known by
  // its flag: it answers the deletion, not the read sent behind it.
  const bool ends_reads = answered || !state_.PhonebookDeletePending;
  state_.DeviceReady = true;
  if (state_.PhonebookDeletePending) {
    // The "OK" of a deletion must not free the link: the read sent behind
    // the deletion is still running, and its own "OK" frees it.
    state_.DeviceReady = false;
    state_.PhonebookDeletePending = false;
  }
  if (ends_reads) EndReads(answered);
  if (state_.PhonebookWriting) {
    sequences_.PhonebookWriteStep();
  } else if (state_.SmsDeleting) {
    sequences_.SmsDeleteStep();
  }
  supervision_.AskCentre();
}

std::optional<std::string> Dispatcher::TakeAwaited() {
  if (state_.AwaitedResults.empty()) return std::nullopt;
  std::string oldest = std::move(state_.AwaitedResults.front());
  state_.AwaitedResults.pop_front();
  return oldest;
}

void Dispatcher::EndReads(const std::optional<std::string>& answered) {
  // Without a record of what was sent (a unit that spoke first), a final
  // result ends whichever read runs.
  const bool any = !answered;
  if (state_.PhonebookReading && (any || answered == kReadPhonebook)) {
    state_.PhonebookReading = false;
    sequences_.PhonebookReadEnded();
  }
  if (state_.SmsListing && (any || answered == kListSms)) {
    state_.SmsListing = false;
    state_.SmsTextExpected = false;
    state_.SmsTextContinues = false;
    state_.LastListedIndex.reset();
    sequences_.SmsListEnded();
  }
}

// A final error result moves a write or delete sequence on as an "OK"
// would, once the refusal is recorded: a refused step never holds the
// sequence until some unrelated "OK" arrives. Outside those sequences it
// frees nothing, as before; a read it answers has ended all the same.
void Dispatcher::TakeFinalError() {
  const std::optional<std::string> refused = TakeAwaited();
  switch (sequences_.TakeRefusal(refused)) {
    case Refusal::kAsOk:
      OkFrame(refused);
      break;
    case Refusal::kHandled:
      break;
    case Refusal::kOutside:
      if (refused || !state_.PhonebookDeletePending) EndReads(refused);
      break;
  }
}

}  // namespace vardolin
