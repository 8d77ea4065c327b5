// The network as the module sees it: registration, signal quality, the
// operator, the packet service and the call meter.

#include "unitsim/at_module.h"
#include "unitsim/text.h"

namespace vardolin::unitsim {

using namespace result;

namespace {

// Location area and cell of the simulated network, for +CREG / +CGREG mode 2.
constexpr std::string_view kCellInfo = ",\"00A1\",\"1B2C\"";

}  // namespace

// Answers the queries about the network from the module's options and its registration status.
// Registered() decides in several places what a client gets to see: the cell fields, the packet
// attachment and the operator. Set forms are mostly checked and accepted without effect; only the
// operator's name format is kept. RegistrationFields builds the common part of the registration
// answers, with the command name put in front by its caller.
std::string Module::RegistrationFields(int mode) const {
  std::string fields = std::to_string(mode) + "," + std::to_string(registration_status_);
  // Mode 2 adds the cell fields only while registered; without a network there is no cell to name,
  // and the answer stays at two numbers.
  if (mode == 2 && Registered()) fields += kCellInfo;
  return fields;
}

Module::Outcome Module::GprsAttach(const Command& c) {
  switch (c.mode) {
    case Mode::kTest:
      InfoLine("+CGATT: (0,1)");
      return {};
    case Mode::kRead:
      // There is no attach state of its own: the answer follows the registration, whatever
      // "AT+CGATT=" asked for.
      InfoLine(std::string("+CGATT: ") + (Registered() ? "1" : "0"));
      return {};
    case Mode::kSet: {
      const auto value = ToInt(c.params[0].value);
      if (!value || *value < 0 || *value > 1) return kError;
      return {};  // the simulated network keeps its state
    }
    default:
      return kError;
  }
}

Module::Outcome Module::SignalQuality(const Command& c) {
  switch (c.mode) {
    case Mode::kTest:
      InfoLine("+CSQ: (0-31,99),(0-7,99)");
      return {};
    case Mode::kExecute:
      InfoLine("+CSQ: " + std::to_string(options_.signal) + ",99");
      return {};
    default:
      return kError;
  }
}

Module::Outcome Module::Operator(const Command& c) {
  switch (c.mode) {
    case Mode::kTest:
      // The one operator is listed as current (2) while registered and otherwise as merely
      // available (1), with its long, short and numeric names.
      InfoLine("+COPS: (" + std::string(Registered() ? "2" : "1") + "," +
               Quoted(options_.operator_name) + "," + Quoted(options_.operator_short) + "," +
               Quoted(options_.operator_numeric) + "),,(0-4),(0-2)");
      return {};
    case Mode::kRead: {
      if (!Registered()) {
        InfoLine("+COPS: 0");
        return {};
      }
      // The format picks the name: 0 long, 1 short, 2 numeric. The set form lets no other value
      // in, so the last branch stands for 2.
      const std::string& name = operator_format_ == 0   ? options_.operator_name
                                : operator_format_ == 1 ? options_.operator_short
                                                        : options_.operator_numeric;
      InfoLine("+COPS: 0," + std::to_string(operator_format_) + "," + Quoted(name));
      return {};
    }
    case Mode::kSet: {
      const auto mode = ToInt(c.params[0].value);
      // The mode must be 0 to 4 but is not kept; reads go on reporting 0.
      if (!mode || *mode < 0 || *mode > 4) return kError;
      // Without a second parameter the format stays. "AT+COPS=3,2" makes later reads show the
      // numeric name.
      if (!c.param(1).empty()) {
        const auto format = ToInt(c.params[1].value);
        if (!format || *format < 0 || *format > 2) return kError;
        operator_format_ = *format;
      }
      return {};
    }
    default:
      return kError;
  }
}

Module::Outcome Module::CallMeter(const Command& c) {
  switch (c.mode) {
    case Mode::kTest:
      return {};
    case Mode::kRead:
      // The name comes from the command, so one handler can serve several meter commands.
      InfoLine(c.name + ": \"000000\"");
      return {};
    case Mode::kSet:
      return {};  // resetting or limiting the meter: accepted, nothing to count
    default:
      return kError;
  }
}

}  // namespace vardolin::unitsim
