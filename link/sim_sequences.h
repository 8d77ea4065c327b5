#pragma once
// The SIM sequences as the dispatcher sees them.
//
// The dispatcher (link/) recognises an answer line and calls the operation
// that owns it; the phonebook and SMS sequences (simcard/) implement them.
// Each operation works on LinkState::RxLine and may throw ConversionError.
// What a final result answers, or that a command got none, comes with the
// command (link/awaited_commands.h): its id tells the sequence which step it
// was.

#include <string_view>

#include "link/awaited_commands.h"

namespace vardolin {

// What a final error result, or a command that got none, did to a running
// sequence.
enum class Refusal {
  kOutside,   // not a step of a write or delete sequence: it changes nothing
  kAsOk,      // a step was refused or lost and recorded: the sequence goes
              // on as the next "OK" would move it
  kHandled,   // recorded; the sequence went on, stopped, or had already
              // moved past it
};

class SimSequences {
 public:
  virtual ~SimSequences() = default;
  virtual void TakePhonebookEntry() = 0;  // a "+CPBR" line while a read runs
  virtual void PhonebookWriteStep() = 0;  // "OK" while PhonebookWriting
  virtual void SmsDeleteStep() = 0;       // "OK" while SmsDeleting (and not PhonebookWriting)
  virtual void TakeStoredIndex() = 0;     // a "+CMGW" line while a write waits for it
  virtual void TakeSmsHeader() = 0;       // a "+CMGL" line while a listing runs
  virtual void TakeSmsText() = 0;         // the line after a "+CMGL" header
  virtual void TakeSmsTextMore() = 0;     // a line between messages that is neither
                                          // a header nor "OK": more text than one line
  // The whole text of a listed message whose header gave its length, in
  // LinkState::SmsRawText.
  virtual void TakeListedText() = 0;
  // Bytes came behind such a text before its line end: it was longer than
  // its header said.
  virtual void ListedTextOverran() = 0;
  // The result of the "AT+CSDH=1" in front of a listing (LinkState::
  // SmsListAfter): the listing itself goes out.
  virtual void SmsListStep() = 0;
  virtual void AnswerTextPrompt() = 0;    // RxLine became "> "
  // A final error result ("ERROR", "+CME ERROR: <n>", "+CMS ERROR: <n>")
  // in RxLine, answering `refused`.
  virtual Refusal TakeRefusal(const AwaitedCommand& refused) = 0;
  // "OK" answered `command`.
  virtual void CommandAnswered(const AwaitedCommand& command) = 0;
  // `command` got no final result and never will (awaited_commands.h).
  virtual Refusal CommandLost(const AwaitedCommand& command) = 0;
  // The final result `result` came for `command` after it had been given up.
  virtual void CommandAnsweredLate(const AwaitedCommand& command, std::string_view result) = 0;
  // The final result that ended a phonebook read or an SMS listing (or the
  // read got none).
  virtual void PhonebookReadEnded() = 0;
  virtual void SmsListEnded() = 0;
  // Whether the "OK" of command `id` is what the running sequence's step
  // waits for: the answer to a supervision question sent meanwhile does not
  // move it on (its steps would run one ahead of their answers).
  virtual bool MovesOn(std::uint64_t id) const = 0;
};

// Does nothing: the link without the SIM sequences (and a base for tests).
class NoSimSequences : public SimSequences {
 public:
  void TakePhonebookEntry() override {}
  void PhonebookWriteStep() override {}
  void SmsDeleteStep() override {}
  void TakeStoredIndex() override {}
  void TakeSmsHeader() override {}
  void TakeSmsText() override {}
  void TakeSmsTextMore() override {}
  void TakeListedText() override {}
  void ListedTextOverran() override {}
  void SmsListStep() override {}
  void AnswerTextPrompt() override {}
  Refusal TakeRefusal(const AwaitedCommand&) override { return Refusal::kOutside; }
  void CommandAnswered(const AwaitedCommand&) override {}
  Refusal CommandLost(const AwaitedCommand&) override { return Refusal::kOutside; }
  void CommandAnsweredLate(const AwaitedCommand&, std::string_view) override {}
  void PhonebookReadEnded() override {}
  void SmsListEnded() override {}
  bool MovesOn(std::uint64_t) const override { return true; }
};

}  // namespace vardolin
