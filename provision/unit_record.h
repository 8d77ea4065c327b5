#pragma once
// What one unit received: the port and the module it was, each entry's and
// each slot's result as the read-back check found it, and how the unit
// ended. The report writers turn a list of these into CSV or JSON.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simcard/sequence_report.h"

namespace vardolin::provision {

enum class UnitOutcome {
  kVerified,     // every part asked for was read back as the data file says
  kFailed,       // something differs, was refused, or the unit stopped answering
  kInterrupted,  // stopped by Ctrl+C (or never started because of it)
};

std::string_view UnitOutcomeName(UnitOutcome outcome);

// One part of a unit's run: its phonebook or its SMS slots.
struct PartRecord {
  bool asked = false;             // part of the run (not left out by --only)
  bool reached = false;           // its sequence or read was started
  std::vector<ItemResult> items;  // one per entry or slot, from the checker
  // What the SIM holds beyond the data file: entries of other names, entries
  // beyond location 100, messages at indices the data file does not fill.
  std::vector<ItemResult> unexpected;
  std::vector<std::string> problems;  // of the sequence as a whole
  bool interrupted = false;
  // Not reached because the run was stopped, and read afterwards: the items'
  // `found` say what the SIM holds now.
  bool read_after_stop = false;

  // Read back (or compared) and found as the data file says, and nothing
  // else on the SIM.
  bool Clean() const;
};

struct UnitRecord {
  int unit = 0;               // 1-based, in the order the ports were given (or came)
  std::string label;          // the label given for the unit (PORT=LABEL, --label)
  std::string port;           // "COM3", as the window's chooser numbers it
  std::string device;         // the device node: /dev/ttyUSB0, /dev/pts/7
  std::string by_id;          // the adapter's /dev/serial/by-id link, when it has one
  std::string serial_number;  // the adapter's serial number, when it has one
  std::string simulator;      // the link a kestrune-sim published, for a simulator
  std::string maker;          // the module's answer to "AT+CGMI"
  std::string model;          // to "AT+CGMM"
  std::string imei;           // to "AT+CGSN"
  std::string iccid;          // the SIM's, to "AT+CCID" (or "AT^SCID")
  std::string imsi;           // the SIM's, to "AT+CIMI"
  UnitOutcome outcome = UnitOutcome::kFailed;
  std::string reason;              // why it failed or was interrupted, in one line
  std::vector<std::string> notes;  // remarks on the traffic (malformed answers, refused questions)
  PartRecord phonebook;
  PartRecord sms;
  std::optional<std::chrono::system_clock::time_point> started;
  std::optional<std::chrono::system_clock::time_point> ended;
};

// How far a unit got, for the progress display.
struct UnitProgress {
  int unit = 0;
  int step = 0;  // 1..steps
  int steps = 0;
  std::string step_name;  // "Save PBook"
  std::string doing;      // "7 of 19, writing MASTER6"
};

// The 17 entries and the six slots as items that were never reached: for a
// part of a unit that stopped before it.
std::vector<ItemResult> NotReachedPhonebook();
std::vector<ItemResult> NotReachedSlots();

// The word of the report for an item's outcome: "written" (or "matches"
// when only compared), "empty", "refused", "differs", "missing", ...
std::string_view ResultWord(Outcome outcome, bool verify_only);
// The word and what explains it: "refused: +CME ERROR: 27",
// "differs: the SIM holds "+4206"". `read_after_stop`: an item not reached
// says what the SIM held when it was read after the stop.
std::string ItemText(const ItemResult& item, bool verify_only, bool read_after_stop = false);

// The items of the unit's parts that are not as the data file says, in
// one line ("MASTER3 refused: +CME ERROR: 27; slot 2 missing"), at most
// `most` of them and how many more; the parts' problems first. Empty when
// there are none.
std::string WhatIsWrong(const UnitRecord& record, bool verify_only, std::size_t most = 4);

// Verified when every asked part is clean; failed otherwise. A unit that
// was stopped or failed on its own keeps that.
void Judge(UnitRecord& record, bool verify_only);

}  // namespace vardolin::provision
