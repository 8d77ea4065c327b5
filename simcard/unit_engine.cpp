#include "platform/translate.h"
#include "simcard/unit_engine.h"

namespace vardolin {

void UnitEngine::Tick() {
  link_.supervision().Timer1Timer();
  link_.dispatcher().Tick();
  sim_.Tick();
}

void UnitEngine::LinkLost() {
  sim_.AbandonSequence(Translate("Report", "the connection to the unit was lost"));
  // Nothing of the old unit's exchange may carry over to the next one.
  state_.PhonebookWriting = false;
  state_.SmsDeleting = false;
  state_.SmsWritePending = false;
  state_.PhonebookDeletePending = false;
  state_.PhonebookReading = false;
  state_.SmsListing = false;
  state_.SmsTextExpected = false;
  state_.SmsTextContinues = false;
  state_.SmsListPending = false;
  state_.LastListedIndex.reset();
  state_.SmsPromptAwaited = false;
  state_.SmsStoreAwaited = false;
  state_.Awaited.Clear();
  state_.StepIndex = 0;
  state_.DeviceReady = false;
  link_.receiver().Reset();
}

void UnitEngine::LinkRestored() {
  link_.receiver().Reset();
  state_.DeviceReady = false;
  sender_.SendDirect(kEchoOff);
  // As at start-up: the unit's "OK" to it does not ask for the SMS centre.
  state_.CentreQueried = true;
}

}  // namespace vardolin
