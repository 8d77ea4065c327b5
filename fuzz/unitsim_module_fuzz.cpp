// libFuzzer target for the simulated module's AT interpreter (unitsim::Module)
// fed arbitrary bytes, as a client on the line may send them.
//
// Built and run by scripts/fuzz (seed corpus in fuzz/corpus/unitsim_module_fuzz).
//
// The first two input bytes choose the start: which SIM (empty, demo, full),
// line noise, registration, fault rules, lost lines (all of them), doubled
// results, resets (by a rule, and by Reset() after each feed that starts with
// '~'), the phonebook without "+", a RING in listings, the start at the text
// prompt, and how the rest is cut into feeds. Checked: no crash and no
// undefined behaviour (ASan, UBSan); input without a CR, byte 26, byte 27 or
// '/' ("A/") gets nothing but echo; after every feed that holds one of them,
// and at the end, the SIM stays within its limits and survives its file
// format, and a change of the SIM always counts in sim_version()
// (kestrune-sim saves on it); no unsolicited line is due while a text is
// being typed; every fault-log line is one line of its kind's fields; and
// while every line is lost, nothing reaches the SIM and no fault but a loss,
// a doubled result or a reset happens.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/unitsim_checks.h"
#include "unitsim/at_module.h"

using namespace vardolin::unitsim;
using namespace vardolin::unitsim::fuzzing;

namespace {

SimCard StartingSim(int choice) {
  SimCard card;
  switch (choice) {
    case 1:
      return DemoSimCard();
    case 2:
      for (auto& entry : card.phonebook) entry = PhonebookEntry{"+1", "N"};
      for (auto& message : card.messages) {
        message = Message{"1", "x", MessageStatus::kReceivedUnread, "24/05/01,10:15:00+08"};
      }
      card.centre = "+420600000100";
      return card;
    default:
      return card;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t flags = data[0];
  ModuleOptions options;
  options.garbage = flags & 1;
  options.seed = flags;
  options.registration_status = flags & 2 ? 2 : 1;
  options.csq_every = std::chrono::seconds(flags & 4 ? 1 : 0);
  if (flags & 8) options.faults.push_back({FaultRule::Action::kCmsError, "AT+CMGW", 2, 322});
  if (flags & 16) options.faults.push_back({FaultRule::Action::kSilent, "AT+CPBW", 0, 0});
  const std::uint8_t more = data[1];
  const bool lose_all = more & 0x10;
  if (lose_all) options.lose_rate = 1;
  if (more & 0x20) options.double_rate = 0.5;
  const bool resets = more & 0x40;
  if (resets) options.faults.push_back({FaultRule::Action::kReset, "AT+CPBR", 2, 0});
  if (more & 0x80) {
    options.phonebook_without_plus = true;
    options.listing_unsolicited = "RING";
    options.start_at_prompt = true;
  }
  Module module(options, StartingSim((flags >> 5) % 3));
  module.set_fault_listener([&](const FaultEvent& event) {
    const std::string line = FaultLogLine(event);
    Check(!line.empty() && line.back() == '\n');
    Check(line.find_first_of("\r\n") == line.size() - 1);
    const bool with_result =
        event.kind == FaultEvent::Kind::kDoubled || event.kind == FaultEvent::Kind::kRefused;
    Check(std::count(line.begin(), line.end(), '\t') == (with_result ? 2 : 1));
    if (lose_all) {
      Check(event.kind == FaultEvent::Kind::kLost || event.kind == FaultEvent::Kind::kDoubled ||
            event.kind == FaultEvent::Kind::kReset);
    }
  });
  const std::size_t feed = more == 0 ? size : 1 + more % 16;

  Clock::time_point now{};
  module.Unsolicited(now);
  SimCard last = module.sim();  // as it was when sim_version() was last_version
  std::uint64_t last_version = module.sim_version();
  // The SIM as it is now against the SIM at the last look: unchanged unless
  // its version moved, and within its limits and its file format when it
  // did. Looked at after every feed that can run a command, and at the end;
  // a change made in between (by any feed or by Unsolicited) is still caught
  // there, as `last` and `last_version` move only here.
  const auto look_at_sim = [&] {
    if (module.sim_version() == last_version) {
      Check(module.sim() == last);
      return;
    }
    Check(module.sim_version() > last_version);
    CheckSimBounds(module.sim());
    CheckFileRoundTrip(module.sim());
    last = module.sim();
    last_version = module.sim_version();
  };
  std::size_t pos = 2;
  while (pos < size) {
    const std::string_view input(reinterpret_cast<const char*>(data + pos),
                                 std::min(feed, size - pos));
    pos += input.size();
    const auto chunks = module.Feed(input);
    if (resets && input.front() == '~') module.Reset();

    if (input.find_first_of("\r\x1a\x1b/") == std::string_view::npos) {
      for (const Module::Chunk& chunk : chunks) Check(chunk.kind == Module::ChunkKind::kEcho);
    } else {
      look_at_sim();
    }
    now += std::chrono::milliseconds(700);
    const std::string unsolicited = module.Unsolicited(now);
    if (module.entering_text()) {
      Check(unsolicited.empty());
      Check(!module.NextUnsolicited().has_value());
    }
  }
  look_at_sim();
  if (lose_all && !options.start_at_prompt) Check(module.sim_version() == 0);
  return 0;
}
