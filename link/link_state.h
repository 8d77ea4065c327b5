#pragma once
// LinkState: the state that the parts of the device link share.
//
// It exists, zeroed, for the whole run. Texts are byte strings (the unit
// speaks 8-bit text; bytes 127 to 255 are kept as they are). Beside each
// field: who writes it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "link/awaited_commands.h"

namespace vardolin {

struct LinkState {
  // Line receiver appends; answer operations cut it; the dispatcher empties it.
  std::string RxLine;
  // Supervision: TakeOperator sets it, the end of a silence cycle empties it.
  // Empty means that no operator name is held.
  std::string OperatorName;
  // Supervision: timer ticks counted while the synchro bar is empty.
  std::int32_t StallTicks = 0;
  // SIM sequences: step or slot number of the running sequence.
  std::int32_t StepIndex = 0;
  // Supervision: the last signal quality value received.
  std::int32_t SignalLevel = 0;
  // Start-up sets it; AskCentre sets it; Load PBook clears it. False: the
  // next "OK" asks for the SMS centre.
  bool CentreQueried = false;
  // The "OK" frame sets it; paced sends marked busy and the SIM buttons clear
  // it. True: the unit said "OK" and no sequence holds the link.
  bool DeviceReady = false;
  // Phonebook sequence: the write sequence runs.
  bool PhonebookWriting = false;
  // SMS sequences: the next line no recogniser takes is a listed SMS text.
  bool SmsTextExpected = false;
  // SMS sequences: write the slots when the deletion ends (Save SMSs).
  bool SmsWritePending = false;
  // SMS sequences: the deletion of SMS indices 1 to 6 runs.
  bool SmsDeleting = false;
  // Delete PNum. sets it, the "OK" frame clears it: the "OK" of a deletion
  // must not free the link.
  bool PhonebookDeletePending = false;

  // Where an answer can come from. The unit's answers are recognised only
  // while the exchange that produces them runs, so that text from outside
  // (a received SMS listed by the unit) cannot pass for one of them.
  //
  // SIM sequences set it when "AT+CPBR=1,100" goes out; the final result of
  // the read clears it.
  bool PhonebookReading = false;
  // SMS sequences set it when "AT+CMGL=ALL" goes out; its final "OK" clears it.
  bool SmsListing = false;
  // SMS sequences: the text of the listed message is over; until the next
  // header or the final "OK" only empty lines and what the unit sends of its
  // own accord may come (see answer_classifier.h).
  bool SmsTextContinues = false;
  // SMS sequences: the index of the last header of the running listing.
  std::optional<std::int32_t> LastListedIndex;
  // SMS sequences: "AT+CSDH=1" went out in front of a listing (its id);
  // its own final result sends "AT+CMGL=ALL". The unit takes one command at
  // a time: the listing goes out only once it has answered that one.
  bool SmsListPending = false;
  std::uint64_t SmsListAfter = 0;
  // Line receiver and SMS sequences: a header that gave its text's length
  // (<length>, shown after "AT+CSDH=1"): the bytes of the text still to come,
  // taken as they are; the line feed that ends the header's line, still to
  // be skipped; the text so far; and, once the text is complete, that its
  // last line still waits for its carriage return.
  std::size_t SmsTextBytes = 0;
  bool SmsTextSkipLf = false;
  std::string SmsRawText;
  bool SmsTextEnded = false;
  // SMS sequences: "AT+CMGW=" went out and waits for the text prompt.
  bool SmsPromptAwaited = false;
  // SMS sequences: the text went out at the prompt and waits for "+CMGW".
  bool SmsStoreAwaited = false;
  // Which command a final result answers (link/awaited_commands.h): the
  // paced sender adds each command it sends, the dispatcher asks it what
  // each final result answers and which commands the unit has lost.
  AwaitedCommands Awaited;
  // Dispatcher: the unit echoed a command of ours (it was reset, or switched
  // back to echo), and "ATE" went out again; its "OK" clears it.
  bool EchoOffAgain = false;
  // Line receiver: bytes read from the unit since start-up; and the number
  // of the first text byte of the line being assembled (0 while it has
  // none). Together with each command's mark they tell whether a result
  // arrived before or after a command went out.
  std::uint64_t ReceivedBytes = 0;
  std::uint64_t LineFirstByte = 0;
};

}  // namespace vardolin
