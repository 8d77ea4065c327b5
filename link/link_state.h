#pragma once
// LinkState: the one record of the device link's state.
//
// It exists, zeroed, for the whole run. Texts are byte strings (the unit
// speaks 8-bit text; bytes 127 to 255 are kept as they are).

#include <cstdint>
#include <string>

namespace vardolin {

struct LinkState {
  std::string RxLine;        // answer line being assembled, without its line end
  std::string OperatorName;  // from the last "+COPS" answer; empty = none held
  std::string LanguageName;  // label of the interface translation (settings file)
  std::int32_t StallTicks = 0;   // timer ticks counted while the synchro bar is empty
  std::int32_t StepIndex = 0;    // step or slot number of the running sequence
  std::int32_t SignalLevel = 0;  // last signal quality value received
  std::int32_t PortNumber = 0;   // ComNumber as it stood at start-up
  bool CentreQueried = false;    // false: the next "OK" asks for the SMS centre
  bool DeviceReady = false;      // the unit said "OK" and no sequence holds the link
  bool PhonebookWriting = false;        // the phonebook write sequence runs
  bool SmsTextExpected = false;         // the next untaken line is a listed SMS text
  bool SmsWritePending = false;         // write the SMS slots when the deletion ends
  bool SmsDeleting = false;             // the deletion of SMS indices 1 to 6 runs
  bool PhonebookDeletePending = false;  // the "OK" of a deletion must not free the link
};

}  // namespace vardolin
