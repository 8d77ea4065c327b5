/*
 * Runs a received command line down to its final result. RunLine drops noise before the prefix,
 * lets an injected fault answer in place of the commands, and otherwise passes the body to
 * RunCommands, which walks it with one advancing position and finds extended commands in kHandlers
 * by name. The first outcome that is not a plain OK ends the walk, so RunCommands calls Finish
 * once per line. Unsolicited and NextUnsolicited share next_csq_ to time the periodic signal line.
 */
#include "unitsim/at_module.h"

#include <algorithm>

#include "unitsim/text.h"

namespace vardolin::unitsim {

// Every extended command the module knows, by name.
const Module::HandlerRow Module::kHandlers[] = {
    // Identification and general settings.
    {"+CGMI", &Module::Fixed},
    {"+GMI", &Module::Fixed},
    {"+CGMM", &Module::Fixed},
    {"+GMM", &Module::Fixed},
    {"+CGMR", &Module::Fixed},
    {"+GMR", &Module::Fixed},
    {"+CGSN", &Module::Fixed},
    {"+GSN", &Module::Fixed},
    {"+CIMI", &Module::Fixed},
    {"+GCAP", &Module::Fixed},
    {"+CMEE", &Module::Setting},
    {"+CSCS", &Module::CharacterSet},
    {"+CFUN", &Module::Functionality},
    {"+CPIN", &Module::Pin},
    {"+CPAS", &Module::Fixed},
    {"+CNUM", &Module::Fixed},
    {"+CLIP", &Module::Setting},
    {"+CRC", &Module::Setting},
    {"+CBC", &Module::Fixed},
    // Phonebook.
    {"+CPBS", &Module::PhonebookStorage},
    {"+CPBR", &Module::PhonebookRead},
    {"+CPBF", &Module::PhonebookFind},
    {"+CPBW", &Module::PhonebookWrite},
    {"^SPBD", &Module::PhonebookPurge},
    // Messages.
    {"+CMGF", &Module::MessageFormat},
    {"+CSDH", &Module::Setting},
    {"+CPMS", &Module::MessageStorage},
    {"+CMGL", &Module::MessageList},
    {"+CMGR", &Module::MessageRead},
    {"+CMGW", &Module::MessageWrite},
    {"+CMGS", &Module::MessageSend},
    {"+CMSS", &Module::MessageSendStored},
    {"+CMGD", &Module::MessageDelete},
    {"+CNMI", &Module::ListSetting},
    {"+CSMS", &Module::MessageService},
    {"+CSMP", &Module::ListSetting},
    {"+CSCA", &Module::ServiceCentre},
    // Network.
    {"+CREG", &Module::Setting},
    {"+CGREG", &Module::Setting},
    {"+CGATT", &Module::GprsAttach},
    {"+CSQ", &Module::SignalQuality},
    {"+COPS", &Module::Operator},
    {"+CAMM", &Module::CallMeter},
    {"+CACM", &Module::CallMeter},
};

// The parameter is moved from first, so the later initialisers read options_; this relies on
// options_ being declared before random_ and fault_seen_. MatchFault needs one counter per rule.
Module::Module(ModuleOptions options, SimCard sim)
    : options_(std::move(options)),
      sim_(std::move(sim)),
      random_(options_.seed),
      fault_seen_(options_.faults.size(), 0) {
  if (options_.centre) sim_.centre = *options_.centre;
  registration_status_ = options_.registration_status;
  ResetSettings();
}

// Leaves registration_status_ alone, which is why the constructor sets it separately.
void Module::ResetSettings() {
  echo_ = true;
  verbose_ = true;
  quiet_ = false;
  cmee_ = 0;
  show_text_params_ = 0;
  charset_ = "IRA";
  registration_mode_ = options_.registration_mode;
  operator_format_ = 0;
  new_message_indication_ = {0, 0, 0, 0, 0};
  text_params_ = {17, 167, 0, 0};
  gprs_registration_mode_ = 0;
  clip_ = 0;
  crc_ = 0;
}

void Module::RunLine(const std::string& line) {
  // Anything in front of the "AT" prefix is noise; a line without the
  // prefix is no command and gets no answer.
  const std::size_t start = FindAtPrefix(line);
  if (start == std::string::npos) return;
  const std::string_view command_line = std::string_view(line).substr(start);
  // Stored before the faults are tried, so a line that a fault answers still replaces the one kept
  // for "A/".
  last_line_ = std::string(command_line);

  if (const auto fault = MatchFault(command_line)) {
    switch (fault->action) {
      case FaultRule::Action::kSilent:
        return;
      case FaultRule::Action::kError:
        Finish(result::kError);
        return;
      case FaultRule::Action::kCmeError:
        FinalResult("+CME ERROR: " + std::to_string(fault->code), -1);
        Garbage();
        return;
      case FaultRule::Action::kCmsError:
        FinalResult("+CMS ERROR: " + std::to_string(fault->code), -1);
        Garbage();
        return;
    }
  }
  // The stripped copy is a temporary that lives until RunCommands returns, long enough for the
  // views into it.
  RunCommands(WithoutBlanks(command_line.substr(2)));
}

std::optional<FaultRule> Module::MatchFault(std::string_view line) {
  std::optional<FaultRule> chosen;
  for (std::size_t i = 0; i < options_.faults.size(); ++i) {
    const FaultRule& rule = options_.faults[i];
    if (!StartsWithNoCase(line, rule.prefix)) continue;
    // Counts for every matching rule, even after one is chosen, so the rules' counts stay
    // independent; the first eligible rule in list order wins. A rule with occurrence 2 sees 1 and
    // passes, sees 2 and fires, then sees 3 and passes again.
    const int seen = ++fault_seen_[i];
    if (!chosen && (rule.occurrence == 0 || rule.occurrence == seen)) chosen = rule;
  }
  return chosen;
}

void Module::RunCommands(std::string_view body) {
  std::size_t pos = 0;
  // A bare "AT" leaves an empty body, skips the loop and gets OK. Commands run as they are parsed,
  // so those before a failing one have already run.
  while (pos < body.size()) {
    if (body[pos] == ';') {
      ++pos;
      continue;
    }
    Outcome outcome;
    if (!StartsExtendedCommand(body[pos])) {
      outcome = RunBasic(body, pos);
    } else if (const auto command = ParseExtendedCommand(body, pos); !command) {
      outcome = result::kError;
    } else {
      const auto row =
          std::find_if(std::begin(kHandlers), std::end(kHandlers),
                       [&](const HandlerRow& r) { return r.name == command->name; });
      outcome = row == std::end(kHandlers) ? result::kError : (this->*(row->handler))(*command);
    }
    // An error ends the line, and so does the prompt: what follows a
    // text-entry command is not read.
    if (!outcome.ok()) {
      Finish(outcome);
      return;
    }
  }
  Finish(result::kOk);
}

std::string Module::Unsolicited(Clock::time_point now) {
  if (options_.csq_every.count() <= 0) return {};
  if (!next_csq_) {
    next_csq_ = now + options_.csq_every;
    return {};
  }
  // Leaves next_csq_ untouched during text entry, so an overdue line goes out on the first call
  // afterwards. The next period then counts from now, which avoids a burst: due at 1000 ms, called
  // at 3500 with a 1000 ms period, it is next due at 4500.
  if (state_ == State::kText || now < *next_csq_) return {};
  next_csq_ = now + options_.csq_every;
  const std::string line = "+CSQ: " + std::to_string(options_.signal) + ",99";
  return verbose_ ? "\r\n" + line + "\r\n" : line + "\r\n";
}

// Also nullopt until the first Unsolicited() call has started the period.
std::optional<Clock::time_point> Module::NextUnsolicited() const {
  if (options_.csq_every.count() <= 0 || state_ == State::kText) return std::nullopt;
  return next_csq_;
}

}  // namespace vardolin::unitsim
