// The SIM message storage "SM" in text mode: 30 messages, listed, read,
// written at the prompt, sent and deleted, and the SMS settings.

#include <algorithm>

#include "unitsim/at_module.h"
#include "unitsim/text.h"

namespace vardolin::unitsim {

using namespace result;

// Serves the message commands on the SIM's slots, which clients address from 1 and the array from
// 0. Writing and sending take two steps: MessageWrite or MessageSend checks the parameters,
// records purpose, address and status, switches the module to text state and returns a prompt;
// TextEntered then finishes the job with the typed text. Listing and reading share ListMessage and
// mark unread messages as read. Handlers that alter the SIM call Changed, and only when something
// really differs. The table at the top describes settings that are lists of numbers, which
// ListSetting handles.
const Module::ListSettingRow Module::kListSettings[] = {
    // New-message indications: only kept, nothing arrives here.
    {"+CNMI", [](Module& m) { return std::span<int>(m.new_message_indication_); }, 3,
     "(0-2),(0-3),(0,2),(0-2),(0,1)", kCmsNotSupported},
    // Text-mode parameters <fo>,<vp>,<pid>,<dcs>.
    {"+CSMP", [](Module& m) { return std::span<int>(m.text_params_); }, 255, std::nullopt,
     kCmsBadTextParameter},
};

Module::Outcome Module::MessageFormat(const Command& c) {
  switch (c.mode) {
    case Mode::kTest:
      InfoLine("+CMGF: (1)");
      return {};
    case Mode::kRead:
      InfoLine("+CMGF: 1");
      return {};
    case Mode::kSet: {
      const auto value = ToInt(c.params[0].value);
      // An optional without a value equals neither 1 nor 0, so unreadable text ends at kError
      // together with numbers such as 2.
      if (value == 1) return {};
      if (value == 0) return kCmsNotSupported;  // no PDU mode
      return kError;
    }
    default:
      return kError;
  }
}

Module::Outcome Module::MessageStorage(const Command& c) {
  // Counted up front because the read and the set form both report it.
  const std::string used = std::to_string(sim_.UsedMessageSlots());
  const std::string total = std::to_string(kMessageSlots);
  switch (c.mode) {
    case Mode::kTest:
      InfoLine("+CPMS: (\"SM\"),(\"SM\"),(\"SM\")");
      return {};
    case Mode::kRead: {
      const std::string one = "\"SM\"," + used + "," + total;
      InfoLine("+CPMS: " + one + "," + one + "," + one);
      return {};
    }
    case Mode::kSet: {
      // One to three storages may be named, and each must be "SM".
      if (c.params.size() > 3) return kError;
      for (const Param& p : c.params) {
        if (!EqualsNoCase(p.value, "SM")) return kCmsNotAllowed;
      }
      std::string line = "+CPMS: ";
      // The set form answers with the counts alone, the read form with the storage name before
      // each pair. With 4 of 30 slots used, this gives "4,30,4,30,4,30".
      for (std::size_t i = 0; i < 3; ++i) line += (i ? "," : "") + used + "," + total;
      InfoLine(line);
      return {};
    }
    default:
      return kError;
  }
}

// Builds what follows "+CMGR: " or the index of "+CMGL: ". Status and address come first in both;
// the fields behind them depend on three things: list line or single read, received or stored, and
// whether show_text_params_ (+CSDH) is on.
std::string Module::HeaderFields(const Message& message, bool listing) const {
  const bool received = message.status == MessageStatus::kReceivedRead ||
                        message.status == MessageStatus::kReceivedUnread;
  const std::string length = std::to_string(message.text.size());
  const std::string address_type = std::to_string(NumberType(message.address));
  // <stat>,<address>,<alpha> and, for a received message (and always in a
  // list line), the centre's time stamp; stored messages have none.
  std::string fields = Quoted(StatusText(message.status)) + "," + Quoted(message.address) + ",";
  // A stored message in a list line still gets the comma with nothing behind it, so that the
  // fields after it keep their places. In a single read the field is left out altogether.
  if (listing || received) fields += "," + (received ? Quoted(message.timestamp) : "");
  if (show_text_params_) {
    if (listing) {
      fields += "," + address_type + "," + length;
    } else if (received) {
      // <tooa>,<fo>,<pid>,<dcs>,<sca>,<tosca>,<length>
      fields += "," + address_type + ",4,0,0," + Quoted(sim_.centre) + "," +
                std::to_string(NumberType(sim_.centre)) + "," + length;
    } else {
      // <toda>,<fo>,<pid>,<dcs>,<vp>,<sca>,<tosca>,<length>
      fields += "," + address_type + ",17,0,0,167," + Quoted(sim_.centre) + "," +
                std::to_string(NumberType(sim_.centre)) + "," + length;
    }
  }
  return fields;
}

// Leaves the status alone. The callers mark the message as read afterwards, so the header still
// shows the status it had before.
void Module::ListMessage(int index, const Message& message, bool listing) {
  if (listing) {
    InfoLine("+CMGL: " + std::to_string(index) + "," + HeaderFields(message, true));
  } else {
    InfoLine("+CMGR: " + HeaderFields(message, false));
  }
  // The text follows its header directly, without an empty line between,
  // and goes out as it is stored: line ends inside it included.
  RawLine(message.text);
}

Module::Outcome Module::MessageList(const Command& c) {
  if (c.mode == Mode::kTest) {
    InfoLine("+CMGL: (\"REC UNREAD\",\"REC READ\",\"STO UNSENT\",\"STO SENT\",\"ALL\")");
    return {};
  }
  if (c.mode == Mode::kRead) return kError;
  std::optional<MessageStatus> wanted = MessageStatus::kReceivedUnread;  // nullopt: all
  if (c.mode == Mode::kSet) {
    const std::string& stat = c.params[0].value;
    if (EqualsNoCase(stat, "ALL") || stat == "4") {
      wanted.reset();
    } else if (const auto status = StatusFromText(stat)) {
      wanted = *status;
    } else if (const auto number = ToInt(stat); number && *number >= 0 && *number <= 3) {
      wanted = static_cast<MessageStatus>(*number);  // the numbers of PDU mode, in the same order
    } else {
      return kCmsBadTextParameter;
    }
  }
  bool read_some = false;
  for (int i = 1; i <= kMessageSlots; ++i) {
    auto& message = sim_.messages[i - 1];
    if (!message || (wanted && message->status != *wanted)) continue;
    ListMessage(i, *message, true);
    // Where a real module may put an unsolicited line into a listing: after
    // a message's text, never between a header and its text.
    if (options_.listing_unsolicited) InfoLine(*options_.listing_unsolicited);
    if (message->status == MessageStatus::kReceivedUnread) {
      message->status = MessageStatus::kReceivedRead;
      read_some = true;
    }
  }
  if (read_some) Changed();
  return {};
}

Module::Outcome Module::MessageRead(const Command& c) {
  if (c.mode == Mode::kTest) return {};
  if (c.mode != Mode::kSet) return kError;
  const auto index = ToInt(c.params[0].value);
  if (!index) return kError;
  if (*index < 1 || *index > kMessageSlots) return kCmsInvalidIndex;
  auto& message = sim_.messages[*index - 1];
  if (!message) return {};  // a free index reads as nothing
  ListMessage(*index, *message, false);
  // Only an unread received message changes; reading it again, or reading a stored one, leaves the
  // SIM as it is.
  if (message->status == MessageStatus::kReceivedUnread) {
    message->status = MessageStatus::kReceivedRead;
    Changed();
  }
  return {};
}

Module::Outcome Module::MessageWrite(const Command& c) {
  if (c.mode == Mode::kTest) return {};
  if (c.mode == Mode::kRead) return kError;
  text_address_.clear();
  text_status_ = MessageStatus::kStoredUnsent;
  if (c.mode == Mode::kSet) {
    if (CheckNumber(c.params[0].value, kMaxAddressDigits) != NumberProblem::kNone) {
      return kCmsBadTextParameter;
    }
    const auto address = TypedNumber(c.params[0].value, c.param(1));
    if (!address) return kCmsBadTextParameter;
    text_address_ = *address;
    if (!c.param(2).empty()) {
      const auto status = StatusFromText(c.params[2].value);
      if (!status) return kCmsBadTextParameter;
      text_status_ = *status;
    }
  }
  // A full storage is refused before the prompt, so no text is typed in vain.
  if (sim_.UsedMessageSlots() == kMessageSlots) return kCmsMemoryFull;
  text_purpose_ = TextPurpose::kStore;
  text_.clear();
  text_overflow_ = false;
  state_ = State::kText;
  return Outcome::Prompt();
}

Module::Outcome Module::MessageSend(const Command& c) {
  if (c.mode == Mode::kTest) return {};
  if (c.mode != Mode::kSet) return kError;
  if (c.params[0].value.empty() ||
      CheckNumber(c.params[0].value, kMaxAddressDigits) != NumberProblem::kNone) {
    return kCmsBadTextParameter;
  }
  if (!Registered()) return kCmsNoNetwork;
  text_purpose_ = TextPurpose::kSend;
  text_address_ = c.params[0].value;
  text_.clear();
  text_overflow_ = false;
  state_ = State::kText;
  return Outcome::Prompt();
}

// Second half of +CMGW and +CMGS, called with the complete text. text_purpose_ tells which of the
// two asked for it. A sent message leaves no copy on the SIM; a stored one takes the first free
// slot.
Module::Outcome Module::TextEntered(std::string text) {
  // size() counts bytes, so the limit holds for bytes and not for displayed characters.
  if (text.size() > kMaxMessageLength) return kCmsBadTextParameter;
  if (text_purpose_ == TextPurpose::kSend) {
    InfoLine("+CMGS: " + std::to_string(next_reference_));
    // Steps through 1 to 255 and round again: 254 becomes 255, and 255 becomes 255 % 255 + 1 = 1.
    // The result is never 0.
    next_reference_ = next_reference_ % 255 + 1;
    return {};
  }
  for (int i = 0; i < kMessageSlots; ++i) {
    if (!sim_.messages[i]) {
      // The time stamp stays empty, as only received messages show one. The text can be moved from
      // because the function returns right after this slot is filled.
      sim_.messages[i] = Message{text_address_, std::move(text), text_status_, ""};
      Changed();
      InfoLine("+CMGW: " + std::to_string(i + 1));
      return {};
    }
  }
  // Reached only when the loop found no free slot. MessageWrite tests for this before its prompt,
  // too.
  return kCmsMemoryFull;
}

Module::Outcome Module::MessageSendStored(const Command& c) {
  if (c.mode == Mode::kTest) return {};
  if (c.mode != Mode::kSet) return kError;
  const auto index = ToInt(c.params[0].value);
  if (!index) return kError;
  // A free index is an error here, whereas +CMGR answers it with nothing and +CMGD accepts it.
  if (*index < 1 || *index > kMessageSlots || !sim_.messages[*index - 1]) {
    return kCmsInvalidIndex;
  }
  // Must come before the status change: without a network an unsent message has to stay unsent.
  if (!Registered()) return kCmsNoNetwork;
  auto& message = *sim_.messages[*index - 1];
  // A received message can be sent on as well and keeps its status; only an unsent one becomes
  // sent.
  if (message.status == MessageStatus::kStoredUnsent) {
    message.status = MessageStatus::kStoredSent;
    Changed();
  }
  InfoLine("+CMSS: " + std::to_string(next_reference_));
  // The same counter as for +CMGS, so the references of both commands form one sequence.
  next_reference_ = next_reference_ % 255 + 1;
  return {};
}

Module::Outcome Module::MessageDelete(const Command& c) {
  if (c.mode == Mode::kTest) {
    InfoLine("+CMGD: (1-" + std::to_string(kMessageSlots) + "),(0-4)");
    return {};
  }
  if (c.mode != Mode::kSet) return kError;
  const auto index = ToInt(c.params[0].value);
  if (!index) return kError;
  int flag = 0;
  if (!c.param(1).empty()) {
    const auto value = ToInt(c.params[1].value);
    if (!value || *value < 0 || *value > 4) return kError;
    flag = *value;
  }
  // The index must be valid even with a flag from 1 to 4, although it then selects nothing:
  // "AT+CMGD=1,4" empties the whole storage, not just slot 1.
  if (*index < 1 || *index > kMessageSlots) return kCmsInvalidIndex;
  bool changed = false;
  if (flag == 0) {
    // Deleting a free index is no error: the client only wants it free.
    changed = sim_.messages[*index - 1].has_value();
    // Whether the slot was in use had to be noted before this reset, which wipes out the answer.
    sim_.messages[*index - 1].reset();
  } else {
    for (auto& message : sim_.messages) {
      if (!message) continue;
      const MessageStatus s = message->status;
      // Each flag takes in what the one below it does: 1 deletes the read messages, 2 also the
      // sent ones, 3 also the unsent ones. Unread messages go only with 4.
      const bool goes = s == MessageStatus::kReceivedRead ||
                        (flag >= 2 && s == MessageStatus::kStoredSent) ||
                        (flag >= 3 && s == MessageStatus::kStoredUnsent) || flag == 4;
      if (goes) {
        message.reset();
        changed = true;
      }
    }
  }
  if (changed) Changed();
  return {};
}

Module::Outcome Module::ListSetting(const Command& c) {
  // Needs a row with the command's name, since the result is dereferenced without a test.
  const ListSettingRow& row =
      *std::find_if(std::begin(kListSettings), std::end(kListSettings),
                    [&](const ListSettingRow& r) { return r.name == c.name; });
  // A view of the module's own numbers, not a copy: writing to values[i] changes the setting
  // itself.
  const std::span<int> values = row.values(*this);
  switch (c.mode) {
    case Mode::kTest:
      // A row without a range, such as +CSMP, accepts the test form without an information line.
      if (row.range) InfoLine(c.name + ": " + std::string(*row.range));
      return {};
    case Mode::kRead: {
      std::string line = c.name + ": ";
      for (std::size_t i = 0; i < values.size(); ++i) {
        line += (i ? "," : "") + std::to_string(values[i]);
      }
      InfoLine(line);
      return {};
    }
    case Mode::kSet:
      if (c.params.size() > values.size()) return kError;
      for (std::size_t i = 0; i < c.params.size(); ++i) {
        // An omitted parameter keeps its number, so "AT+CSMP=,,,8" changes only the last of the
        // four. Parameters missing at the end are likewise left alone.
        if (c.params[i].empty()) continue;
        const auto value = ToInt(c.params[i].value);
        if (!value || *value < 0 || *value > row.max) return row.refused;
        values[i] = *value;
      }
      return {};
    default:
      return kError;
  }
}

Module::Outcome Module::MessageService(const Command& c) {
  switch (c.mode) {
    case Mode::kTest:
      InfoLine("+CSMS: (0,1)");
      return {};
    case Mode::kRead:
      InfoLine("+CSMS: 0,1,1,1");
      return {};
    case Mode::kSet: {
      const auto value = ToInt(c.params[0].value);
      if (!value || *value < 0 || *value > 1) return kCmsNotSupported;
      InfoLine("+CSMS: 1,1,1");
      return {};
    }
    default:
      return kError;
  }
}

Module::Outcome Module::ServiceCentre(const Command& c) {
  switch (c.mode) {
    case Mode::kTest:
      return {};
    case Mode::kRead:
      InfoLine("+CSCA: " + Quoted(sim_.centre) + "," + std::to_string(NumberType(sim_.centre)));
      return {};
    case Mode::kSet: {
      if (CheckNumber(c.params[0].value, kMaxAddressDigits) != NumberProblem::kNone) {
        return kCmsBadTextParameter;
      }
      const auto number = TypedNumber(c.params[0].value, c.param(1));
      if (!number) return kCmsBadTextParameter;
      // Setting the same number again is accepted but does not count as a change to the SIM.
      if (*number != sim_.centre) {
        sim_.centre = *number;
        Changed();
      }
      return {};
    }
    default:
      return kError;
  }
}

}  // namespace vardolin::unitsim
