#pragma once
// What both link targets hold every command and sequence to: the shape of
// each command the unit may receive, and how many steps and items each
// sequence has.

#include <string_view>

#include "link/commands.h"
#include "link/surfaces.h"
#include "simcard/sequence_report.h"
#include "simcard/sim_operations.h"

namespace vardolin::fuzzing {

inline bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

inline bool AllOf(std::string_view text, std::string_view set) {
  return text.find_first_not_of(set) == std::string_view::npos;
}

inline bool IsSlot(int n) { return n >= 1 && n <= kSlotCount; }

inline int ItemsOf(SequenceKind kind) {
  return kind == SequenceKind::kSavePhonebook ? kEntryCount
         : kind == SequenceKind::kDeleteEntry ? 1
                                              : kSlotCount;
}

inline int StepsOf(SequenceKind kind) {
  switch (kind) {
    case SequenceKind::kSavePhonebook:
      return kSavePhonebookSteps;  // the purge, 17 entries, the read
    case SequenceKind::kDeleteEntry:
      return kDeleteEntrySteps;  // the deletion, the read
    case SequenceKind::kSaveSms:
      return kSaveSmsSteps;  // 6 deletions, 6 writes, the list
    case SequenceKind::kDeleteSms:
      return kDeleteSmsSteps;  // 6 deletions, the list that checks them
  }
  return 0;
}

// A command as the unit must receive it: whole, with values that cannot end
// it or add another.
inline bool IsWellFormedCommand(std::string_view body) {
  static constexpr std::string_view kFixed[] = {kEchoOff,         kNoOperation, kReadPhonebook,
                                                kPurgePhonebook,  kListSms,     kShowTextParameters,
                                                kAskRegistration, kAskSignal,   kAskOperator,
                                                kAskCallMeter,    kAskCentre};
  for (std::string_view fixed : kFixed) {
    if (body == fixed) return true;
  }
  if (StartsWith(body, kWriteEntryPrefix)) {  // AT+CPBW=,<number>,,"<NAME>"
    std::string_view rest = body.substr(kWriteEntryPrefix.size());
    const std::size_t cut = rest.find(",,\"");
    if (cut == std::string_view::npos || cut == 0 || !AllOf(rest.substr(0, cut), kPhoneSet)) {
      return false;
    }
    rest.remove_prefix(cut + 3);
    if (rest.empty() || rest.back() != '"') return false;
    rest.remove_suffix(1);
    for (std::string_view name : kEntryNames) {
      if (rest == name) return true;
    }
    return false;
  }
  if (StartsWith(body, kDeleteEntryPrefix)) {  // AT+CPBW=<location>
    const std::string_view index = body.substr(kDeleteEntryPrefix.size());
    return !index.empty() && AllOf(index, "0123456789");
  }
  if (StartsWith(body, kDeleteSmsPrefix)) {  // AT+CMGD=<1..6>
    const std::string_view index = body.substr(kDeleteSmsPrefix.size());
    return index.size() == 1 && index[0] >= '1' && index[0] <= '6';
  }
  if (StartsWith(body, kWriteSmsPrefix)) {  // AT+CMGW=<recipient>
    return AllOf(body.substr(kWriteSmsPrefix.size()), kPhoneSet);
  }
  return false;
}

class NoPause : public Pause {
 public:
  void Sleep(int) override {}
};

}  // namespace vardolin::fuzzing
