#pragma once
// What the unit's error results mean, in words a technician can act on: the
// numbered "+CME ERROR: <n>" of 3GPP TS 27.007 (clause 9.2) and
// "+CMS ERROR: <n>" of 3GPP TS 27.005 (clause 3.2.5), as far as a unit of
// this kind can give them.

#include <string>
#include <string_view>

namespace vardolin {

// The meaning of a final error result such as "+CME ERROR: 20" (translated,
// UTF-8); empty for one without a number the standards name (a plain
// "ERROR", or a unit that gives its error in words already).
std::string ExplainResult(std::string_view result);

// The result says the SIM card is missing, locked or failing.
bool IsSimProblem(std::string_view result);
// The result says the SIM's memory is full.
bool IsMemoryFull(std::string_view result);

}  // namespace vardolin
