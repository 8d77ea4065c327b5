// libFuzzer target for kestrune-sim's SIM file reader (ParseSimFile): any
// byte string is a possible SIM file.
//
// Built and run by scripts/fuzz (seed corpus in fuzz/corpus/unitsim_sim_file_fuzz).
//
// Checked: the reader either refuses the text with SimFileError or gives a
// SIM within its limits, which its writer gives back unchanged; and the
// module serves that SIM (phonebook and message listing) without a fault.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/unitsim_checks.h"
#include "unitsim/at_module.h"

using namespace vardolin::unitsim;
using namespace vardolin::unitsim::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SimCard card;
  try {
    card = ParseSimFile(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.sim");
  } catch (const SimFileError&) {
    return 0;
  }
  CheckSimBounds(card);
  CheckFileRoundTrip(card);

  Module module({}, card);
  const std::string listing = module.FeedText("ATE0\rAT+CPBR=1,100\rAT+CMGL=ALL\rAT+CSCA?\r");
  Check(listing.size() >= 6 && listing.substr(listing.size() - 6) == "\r\nOK\r\n");
  return 0;
}
