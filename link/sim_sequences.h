#pragma once
// The SIM sequences as the dispatcher sees them.
//
// The dispatcher (link/) recognises an answer line and calls the operation
// that owns it; the phonebook and SMS sequences (sim/) implement them. Each
// operation works on LinkState::RxLine and may throw ConversionError.

namespace vardolin {

class SimSequences {
 public:
  virtual ~SimSequences() = default;
  virtual void TakePhonebookEntry() = 0;  // a "+CPBR" line while the link is busy
  virtual void PhonebookWriteStep() = 0;  // "OK" while PhonebookWriting
  virtual void SmsDeleteStep() = 0;       // "OK" while SmsDeleting (and not PhonebookWriting)
  virtual void TakeStoredIndex() = 0;     // a "+CMGW" line
  virtual void TakeSmsHeader() = 0;       // a "+CMGL" line
  virtual void TakeSmsText() = 0;         // the untaken line after a "+CMGL" header
  virtual void AnswerTextPrompt() = 0;    // RxLine became "> "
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
  void AnswerTextPrompt() override {}
};

}  // namespace vardolin
