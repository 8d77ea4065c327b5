#include <string>

#include "link/supervision.h"
#include "link/line_cuts.h"
#include "platform/str_to_int.h"

namespace vardolin {

namespace {
constexpr int kGreyBelow = 5;         // buttons greyed while the bar is below this
constexpr int kAskAbove = 8;          // "AT+CREG?" while StallTicks is above this
constexpr int kSilenceCycleEnd = 10;  // StallTicks above this ends the silence cycle
constexpr std::size_t kOperatorChars = 20;

Rgb SignalColour(int level) {
  if (level >= 15 && level <= 21) return kAqua;
  if (level >= 22 && level <= 31) return kLime;
  return kRed;
}
}  // namespace

void Supervision::Timer1Timer() {
  surface_.SetSynchroValue(surface_.SynchroValue() - 1);
  const int bar = surface_.SynchroValue();
  if (bar == 0) ++state_.StallTicks;
  if (bar < kGreyBelow) surface_.SetDeviceButtonsEnabled(false);
  // Asked before the cycle ends below, so the tick that ends a silence
  // cycle still sends its question.
  if (state_.StallTicks > kAskAbove && sender_.port().ComNumber() != 0 &&
      surface_.MoniChecked()) {
    sender_.SendDirect(kAskRegistration);
  }
  if (state_.StallTicks > kSilenceCycleEnd) {
    state_.StallTicks = 0;
    state_.OperatorName.clear();
  }
  log_.SetLedVisible(false);
}

void Supervision::MarkLinkAlive() {
  surface_.SetSynchroValue(kSynchroMax);
  surface_.SetDeviceButtonsEnabled(true);
  state_.StallTicks = 0;
}

void Supervision::TakeRegistration() {
  if (!surface_.MoniChecked()) return;
  MarkLinkAlive();
  if (state_.OperatorName.empty()) {
    sender_.Send(Command::kOperatorOnRegistration, kAskOperator);
  } else {
    sender_.Send(Command::kSignalOnRegistration, kAskSignal);
  }
}

void Supervision::TakeSignalQuality() {
  std::string& line = state_.RxLine;
  CutThrough(line, ':');
  // Throws for a text that is not a decimal integer; the meter keeps its
  // previous colour and value then.
  state_.SignalLevel = StrToInt(Trim(CopyBefore(line, ',')));
  surface_.SetSignalColour(SignalColour(state_.SignalLevel));
  surface_.SetSignalValue(state_.SignalLevel);
  if (surface_.MoniChecked()) return;
  // Without Moni the unit's own "+CSQ" lines are the only sign of life.
  MarkLinkAlive();
  if (state_.OperatorName.empty()) sender_.Send(Command::kOperatorOnSignal, kAskOperator);
}

void Supervision::TakeOperator() {
  const std::string& line = state_.RxLine;
  const auto quote = line.find('"');
  const std::size_t from = quote == std::string::npos ? 0 : quote;
  state_.OperatorName = line.substr(from, kOperatorChars);
  surface_.SetOperatorPanel("Operator: " + state_.OperatorName);
  sender_.Send(Command::kCallMeter, kAskCallMeter);
}

void Supervision::TakeCentreNumber() {
  std::string& line = state_.RxLine;
  CutThrough(line, '"');
  surface_.SetCentrePanel("SMS centrum: " + CopyBefore(line, '"'));
}

void Supervision::AskCentre() {
  if (state_.CentreQueried) return;
  state_.CentreQueried = true;
  sender_.Send(Command::kAskCentre, kAskCentre);
}

}  // namespace vardolin
