#pragma once
// Checks shared by the simulator's fuzz targets: what the simulated SIM may
// hold, and that it always survives its own file format.

#include <cstdlib>

#include "unitsim/sim_contents.h"
#include "unitsim/sim_file.h"

namespace vardolin::unitsim::fuzzing {

inline void Check(bool ok) {
  if (!ok) std::abort();
}

// Within the SIM's limits: numbers a SIM can store, names of at most 14
// characters, texts of at most 160 bytes without the bytes that end or
// cancel a text at the prompt.
inline void CheckSimBounds(const SimCard& card) {
  Check(CheckNumber(card.centre, kMaxAddressDigits) == NumberProblem::kNone);
  for (const auto& entry : card.phonebook) {
    if (!entry) continue;
    Check(!entry->number.empty());
    Check(CheckNumber(entry->number, kMaxNumberDigits) == NumberProblem::kNone);
    Check(entry->name.size() <= kMaxNameLength);
  }
  for (const auto& message : card.messages) {
    if (!message) continue;
    Check(CheckNumber(message->address, kMaxAddressDigits) == NumberProblem::kNone);
    Check(message->text.size() <= kMaxMessageLength);
    Check(message->text.find_first_of("\x1a\x1b") == std::string::npos);
  }
}

// What the simulator saves, it loads back unchanged, and saves alike.
inline void CheckFileRoundTrip(const SimCard& card) {
  const std::string text = FormatSimFile(card);
  SimCard again;
  try {
    again = ParseSimFile(text);
  } catch (const SimFileError&) {
    std::abort();
  }
  Check(again == card);
  Check(FormatSimFile(again) == text);
}

}  // namespace vardolin::unitsim::fuzzing
