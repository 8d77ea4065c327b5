#include "link/dispatcher.h"

#include <string>

#include "link/answer_classifier.h"

namespace vardolin {

namespace {

bool IsEntryDeletion(std::string_view command) {
  return command.substr(0, kDeleteEntryPrefix.size()) == kDeleteEntryPrefix &&
         command.substr(0, kWriteEntryPrefix.size()) != kWriteEntryPrefix;
}

// A command as a remark of the log quotes it.
std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

Dispatcher::Dispatcher(LinkState& state, PacedSender& sender, Supervision& supervision,
                       SimSequences& sequences, LogSurface& log)
    : state_(state), sender_(sender), supervision_(supervision), sequences_(sequences), log_(log) {
  sender_.OnLost([this](const AwaitedCommand& command) { Forgotten(command); });
}

// Each kind of answer goes to the one operation that owns it; what kind a
// line is, and the order in which the recognisers are tried, is decided by
// the classifier (answer_classifier.h).
void Dispatcher::DispatchLine() {
  const AnswerKind kind = ClassifyLine(state_.RxLine, state_);
  if (kind != AnswerKind::kSmsText && kind != AnswerKind::kSmsTextMore && IsEcho()) {
    ++answer_lines_;  // the unit took the command: it is at work on it
    TakeEcho();
    state_.RxLine.clear();
    return;
  }
  if (AnswersACommand(kind)) ++answer_lines_;
  // An information answer that only one command gets shows what the unit
  // has answered so far; a listed message's text shows nothing.
  if (kind != AnswerKind::kOk && kind != AnswerKind::kFinalError &&
      kind != AnswerKind::kSmsText && kind != AnswerKind::kSmsTextMore) {
    Lost(state_.Awaited.TakeInformation(state_.RxLine, state_.LineFirstByte));
  }
  // A line whose answer fails to convert (a garbled number) is dropped all
  // the same: kept, the next bytes would be appended to it, and a line that
  // fails again would take every later one with it.
  struct DropLine {
    std::string& line;
    ~DropLine() { line.clear(); }
  } drop{state_.RxLine};
  switch (kind) {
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
  // The line may have freed it: the next held command goes out.
  sender_.SendHeld();
}

bool Dispatcher::IsEcho() const {
  for (const AwaitedCommand& command : state_.Awaited.waiting()) {
    if (command.mark >= state_.LineFirstByte) break;
    if (command.text == state_.RxLine) return true;
  }
  return false;
}

bool Dispatcher::IsEchoedEchoOff() const { return state_.RxLine == kEchoOff; }

// A unit that echoes our commands again was reset (or told so by another
// program): echo off goes first again, once, and the echoed lines are
// nobody's answer. Taken as answers they would do harm: "AT+CSQ" has no
// signal value to convert, "AT+COPS?" no operator name.
void Dispatcher::TakeEcho() {
  // "ATE" itself comes back from a unit that echoes: the echo ends with it.
  if (state_.EchoOffAgain || IsEchoedEchoOff()) return;
  state_.EchoOffAgain = true;
  log_.AppendNote("the unit echoes commands again (it may have been reset): echo off first");
  echo_off_id_ = sender_.SendDirect(kEchoOff);
}

void Dispatcher::TakePrompt() {
  // Only a message write is answered with the prompt; "> " at the start of
  // a listed text is no prompt at all.
  if (state_.SmsPromptAwaited) {
    ++answer_lines_;
    Lost(state_.Awaited.TakePrompt(state_.LineFirstByte));
  }
  sequences_.AnswerTextPrompt();
}

void Dispatcher::TakeListedText() {
  ++answer_lines_;
  sequences_.TakeListedText();
}

void Dispatcher::TakeListedTextOverrun() { sequences_.ListedTextOverran(); }

// The "OK" frame. Every "OK" that answers a command runs its steps; a
// running write or delete sequence moves on only at the answer of its own
// step, never at that of a supervision question sent meanwhile.
void Dispatcher::TakeOk() {
  const Attribution attribution = state_.Awaited.TakeResult(state_.LineFirstByte, true);
  Lost(attribution.lost);
  switch (attribution.kind) {
    case Attribution::Kind::kAnswer:
      Ended(attribution.command, state_.RxLine);
      sequences_.CommandAnswered(attribution.command);
      OkFrame(attribution.command);
      break;
    case Attribution::Kind::kLate: Late(attribution, state_.RxLine); break;
    case Attribution::Kind::kNobody: Nobody(state_.RxLine); break;
  }
}

void Dispatcher::OkFrame(const AwaitedCommand& ended) {
  if (ended.id == echo_off_id_) state_.EchoOffAgain = false;
  state_.DeviceReady = true;
  // While a deletion's own result has not come, the read sent behind it
  // holds the link: its "OK" frees it.
  if (state_.PhonebookDeletePending) state_.DeviceReady = false;
  Settle(ended);
  if (state_.PhonebookWriting) {
    if (sequences_.MovesOn(ended.id)) sequences_.PhonebookWriteStep();
  } else if (state_.SmsDeleting) {
    if (sequences_.MovesOn(ended.id)) sequences_.SmsDeleteStep();
  } else if (state_.SmsListPending && ended.id == state_.SmsListAfter) {
    sequences_.SmsListStep();
  }
  supervision_.AskCentre();
}

void Dispatcher::Settle(const AwaitedCommand& ended) {
  if (state_.PhonebookDeletePending && IsEntryDeletion(ended.text)) {
    state_.PhonebookDeletePending = false;
  }
  if (state_.PhonebookReading && ended.text == kReadPhonebook) {
    state_.PhonebookReading = false;
    sequences_.PhonebookReadEnded();
  }
  if (state_.SmsListing && ended.text == kListSms) {
    // What the listing holds goes to the memo and the slots while it still
    // counts as running; then it has ended.
    state_.SmsTextExpected = false;
    state_.SmsTextContinues = false;
    state_.SmsTextBytes = 0;
    state_.SmsTextSkipLf = false;
    state_.SmsTextEnded = false;
    state_.SmsRawText.clear();
    sequences_.SmsListEnded();
    state_.SmsListing = false;
    state_.LastListedIndex.reset();
  }
}

// A final error result moves a write or delete sequence on as an "OK"
// would, once the refusal is recorded: a refused step never holds the
// sequence until some unrelated "OK" arrives. Outside those sequences it
// frees nothing, as before; a read it answers has ended all the same.
void Dispatcher::TakeFinalError() {
  const Attribution attribution = state_.Awaited.TakeResult(state_.LineFirstByte, false);
  switch (attribution.kind) {
    case Attribution::Kind::kAnswer: {
      const AwaitedCommand& refused = attribution.command;
      Ended(refused, state_.RxLine);
      switch (sequences_.TakeRefusal(refused)) {
        case Refusal::kAsOk: OkFrame(refused); break;
        case Refusal::kHandled:
        case Refusal::kOutside: Settle(refused); break;
      }
      break;
    }
    case Attribution::Kind::kLate: Late(attribution, state_.RxLine); break;
    case Attribution::Kind::kNobody: Nobody(state_.RxLine); break;
  }
}

void Dispatcher::Lost(std::vector<AwaitedCommand> lost) {
  for (const AwaitedCommand& command : lost) {
    log_.AppendNote("no answer from the unit to " + Quoted(command.text));
      Ended(command, {});
    // A step that got no answer moves its sequence on as a refused one does.
    switch (sequences_.CommandLost(command)) {
      case Refusal::kAsOk: OkFrame(command); break;
      case Refusal::kHandled:
      case Refusal::kOutside: Settle(command); break;
    }
  }
  // Nothing waits any more: the link is free, as after an "OK" (a unit that
  // lost a question is not left marked busy until some other answer comes).
  if (!lost.empty() && state_.Awaited.empty() && !state_.PhonebookDeletePending) {
    state_.DeviceReady = true;
  }
}

void Dispatcher::Forgotten(const AwaitedCommand& command) {
  // Called from inside a send: nothing here may send again. Its step stays
  // as it was (waiting, so reported as never answered).
  log_.AppendNote(command.went_out ? "no answer from the unit to " + Quoted(command.text)
                                   : Quoted(command.text) + " was not sent");
  Ended(command, {});
  Settle(command);
}

void Dispatcher::Late(const Attribution& attribution, std::string_view result) {
  log_.AppendNote("late answer to " + Quoted(attribution.command.text) + ", given up before");
  Ended(attribution.command, result, true);
  sequences_.CommandAnsweredLate(attribution.command, result);
}

void Dispatcher::Nobody(std::string_view result) {
  // A doubled result, or one for a command that is not ours: taken, it would
  // put every later result with the command before its own.
  log_.AppendNote(Quoted(result) + " answers no command: ignored");
}

bool Dispatcher::AnswersACommand(AnswerKind kind) const {
  switch (kind) {
    case AnswerKind::kNone:
      // Identification answers and the like; not the unit's own empty
      // framing lines, nor what it sends unasked.
      return !state_.RxLine.empty() && !IsUnsolicitedLine(state_.RxLine);
    case AnswerKind::kSignalQuality:
      // The unit sends "+CSQ" lines of its own accord too: only the first
      // after an "AT+CSQ" may be its answer. Every later one counted, a unit
      // that sends its signal unasked would keep an "AT+CSQ" whose answer
      // was lost waiting for ever, and every command behind it.
      for (const AwaitedCommand& command : state_.Awaited.waiting()) {
        if (command.mark >= state_.LineFirstByte) break;
        if (command.text == kAskSignal && !command.informed) return true;
      }
      return false;
    case AnswerKind::kOutOfPlace: return false;
    default: return true;
  }
}

void Dispatcher::Tick() {
  // Only what answers a command shows the unit working on one: signal
  // lines, rings and empty lines keep coming from a unit that lost it.
  // A line still coming in (a long answer at the line rate) counts as well.
  const bool growing = !state_.RxLine.empty() && state_.ReceivedBytes != received_at_tick_;
  const bool heard = answer_lines_ != answer_lines_at_tick_ || growing;
  answer_lines_at_tick_ = answer_lines_;
  received_at_tick_ = state_.ReceivedBytes;
  Lost(state_.Awaited.Tick(heard));
  sender_.SendHeld();
}

void Dispatcher::Ended(const AwaitedCommand& command, std::string_view result, bool late) {
  if (on_ended_) on_ended_(command, result, late);
}

}  // namespace vardolin
