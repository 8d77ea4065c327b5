#pragma once
// The whole SIM against the data file: what the read-back checks of the
// sequences do not look at.
//
// The sequences' checks (simcard/sequence_report.h) judge the 17 named
// entries and the six slots. A unit can still hold more: a ninth MASTER, an
// entry of a name the unit does not know, an old entry beyond location 100
// (where the window's read "AT+CPBR=1,100" does not look), a message at an
// index above 6, an old message left at a slot's own index while the slot's
// text went to another. Every such entry or message is "unexpected", and a
// unit that holds one has not received what the data file says.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simcard/sequence_report.h"

namespace vardolin::provision {

// The last location the window's phonebook read looks at.
inline constexpr int kWindowReadLast = 100;

// The entries of `read` (every location read, in any order) that no named
// entry of the data file accounts for: another name, or a location beyond
// kWindowReadLast. Named entries within 1 to 100 are the sequences' checks'.
// One item each ("location 12"), in location order.
std::vector<ItemResult> UnexpectedEntries(const std::vector<ReadEntry>& read);

// What a slot of the data file holds, cleaned as the window writes it.
struct ExpectedSlot {
  std::string recipient;
  std::string text;
};

// The six slots against every message the unit listed. A slot holds its
// message at its own index; found at another index it is "moved"; an empty
// slot may hold nothing or an empty message. `steps`: the write's own items
// (from its sequence report), whose outcomes that are not read-back results
// (refused, not sent, no answer, erased, not reached, not verified) are
// kept; empty when only comparing. Returns the six slot items, and in
// `unexpected` every listed message that no slot accounts for ("message 9").
std::vector<ItemResult> CompareSlots(const std::array<ExpectedSlot, 6>& expected,
                                     const Listing& listing, const std::vector<ItemResult>& steps,
                                     std::vector<ItemResult>& unexpected);

// One "+CPBR: <index>,"<number>",<type>,"<name>"" line; nothing for any
// other line.
std::optional<ReadEntry> ParsePhonebookLine(std::string_view line);

// N of the test form's answer "+CPBR: (1-N),<number length>,<name length>";
// nothing for any other line.
std::optional<int> PhonebookLocations(std::string_view line);

// A listed message as the report shows it: address and quoted text.
std::string MessageText(const ListedMessage& message);

}  // namespace vardolin::provision
