#include "provision/dry_run.h"

#include "data/strict_data_file.h"

namespace vardolin::provision {

namespace {
constexpr const char* kSlotNames[] = {"credit/start", "Lift1",  "Lift2",
                                      "input1",       "input2", "input3"};

std::string Column(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}
}  // namespace

std::string DryRunText(const HeadlessValues& values, bool verify_only, bool phonebook, bool sms) {
  std::string out = verify_only ? "Each unit would be compared with (nothing written):\n"
                                : "Each unit would receive:\n";
  if (phonebook) {
    out += verify_only ? "  the phonebook, read with \"AT+CPBR=1,100\" and beyond location 100:\n"
                       : "  Save PBook: the SIM phonebook emptied (\"AT^SPBD=SM\"), then\n";
    for (int step = 1; step <= kEntryCount; ++step) {
      const std::string value = values.EntryText(step);
      out +=
          "    " + Column(std::string(kEntryNames[step - 1]), 9) +
          (value.empty() ? std::string(verify_only ? "(none)" : "(empty: \"AT\" only)") : value) +
          "\n";
    }
  }
  if (sms) {
    out += verify_only ? "  the messages, listed with \"AT+CMGL=ALL\":\n"
                       : "  Save SMSs: messages 1 to 6 deleted (\"AT+CMGD=1\" to \"AT+CMGD=6\"), "
                         "then\n";
    for (int slot = 1; slot <= kSlotCount; ++slot) {
      const std::string recipient = values.Recipient(slot);
      const std::string text = values.Text(slot);
      out +=
          "    " + Column("slot " + std::to_string(slot) + " (" + kSlotNames[slot - 1] + ")", 22) +
          (recipient.empty() && text.empty()
               ? std::string("(empty)")
               : Column(recipient.empty() ? "(no recipient)" : recipient, 15) + QuotedValue(text)) +
          "\n";
    }
  }
  if (!verify_only) {
    out +=
        "  then the phonebook read back and the messages listed, and the whole SIM compared "
        "with the data file.\n";
  }
  return out;
}

}  // namespace vardolin::provision
