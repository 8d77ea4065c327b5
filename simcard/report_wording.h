#pragma once
// How a sequence's report, its progress and its refusals are put into words
// for the technician: what happened to each entry or slot on the wire,
// what he must know first, and what to do next, with the unit's error codes
// explained. The window names entries, slots and buttons with its own
// captions (from the settings file) and installs the translator
// (platform/translate.h); without them the design names and English are
// used (the headless provisioning, the log of a test).
//
// Texts are UTF-8; what the unit sent (numbers, texts, its error results)
// reaches them through ReportNames::unit.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "simcard/sequence_report.h"
#include "simcard/surfaces.h"

namespace vardolin {

struct ReportNames {
  // An entry, slot or phonebook location as the window names it ("MASTER3",
  // "SMS Lift1").
  std::function<std::string(const ItemResult& item)> item;
  // A slot (1 to 6) by itself, for problems that name slots.
  std::function<std::string(int slot)> slot;
  // A button's caption, by the control's name ("SavePhone").
  std::function<std::string(std::string_view control)> button;
  // The unit's bytes as text.
  std::function<std::string(std::string_view bytes)> unit;
};

// The design captions, the unit's bytes taken as they are.
ReportNames DesignNames();

struct ReportWording {
  std::string summary;   // one line: the status beside the page tabs
  std::string headline;  // what the technician must know first
  std::vector<std::string> lines;   // the problems, then each item not as shown
  std::vector<std::string> advice;  // what to do next; the unit's codes explained
};

ReportWording WordReport(const SequenceReport& report, const ReportNames& names);
std::string WordProblem(const Problem& problem, SequenceKind kind, const ReportNames& names);

// "Save PBook: step 5 of 19, writing MASTER4", and when it has waited:
// "...; waiting 10 s for the unit to answer".
std::string WordProgress(const SequenceProgress& progress, const ReportNames& names);

// A click that started nothing, and why.
std::string WordIgnored(Button button, IgnoredBecause why, const ReportNames& names);

// The sequence's button, as the window names it.
std::string ButtonOf(SequenceKind kind, const ReportNames& names);

}  // namespace vardolin
