#pragma once
// The SIM sequences as the dispatcher sees them.
//
// The dispatcher (link/) recognises an answer line and calls the operation
// that owns it; the phonebook and SMS sequences (simcard/) implement them.
// Each operation works on LinkState::RxLine and may throw ConversionError.

#include <optional>
#include <string>

namespace vardolin {

// What a final error result ended.
enum class Refusal {
  kOutside,   // no write or delete step: the error result changes nothing
  kAsOk,      // a step was refused and recorded: the sequence goes on as the
              // next "OK" would move it
  kHandled,   // a step was refused, recorded, and the sequence went on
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
  virtual void TakeSmsTextMore() = 0;     // a further line of that message's text
  virtual void AnswerTextPrompt() = 0;    // RxLine became "> "
  // A final error result ("ERROR", "+CME ERROR: <n>", "+CMS ERROR: <n>")
  // in RxLine, while a phonebook or SMS write or delete sequence may run.
  // `refused`: the command it answers, when known (the oldest awaiting one).
  virtual Refusal TakeRefusal(const std::optional<std::string>& refused) = 0;
  // An "OK" answered `command` (the oldest awaiting one).
  virtual void CommandAnswered(const std::string& command) = 0;
  // The final result that ended a phonebook read or an SMS listing.
  virtual void PhonebookReadEnded() = 0;
  virtual void SmsListEnded() = 0;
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
  void AnswerTextPrompt() override {}
  Refusal TakeRefusal(const std::optional<std::string>&) override { return Refusal::kOutside; }
  void CommandAnswered(const std::string&) override {}
  void PhonebookReadEnded() override {}
  void SmsListEnded() override {}
};

}  // namespace vardolin
