#include "simcard/report_wording.h"

#include <set>

#include "link/result_meaning.h"
#include "platform/translate.h"
#include "simcard/sim_operations.h"

namespace vardolin {

namespace {

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// The design captions of the slots' labels, without their colon.
constexpr std::string_view kSlotCaptions[6] = {"credit/start", "SMS Lift1",  "SMS Lift2",
                                               "SMS input1",   "SMS input2", "SMS input3"};

std::string_view ControlOf(SequenceKind kind) {
  switch (kind) {
    case SequenceKind::kSavePhonebook:
      return "SavePhone";
    case SequenceKind::kDeleteEntry:
      return "ButtonDeletePhone";
    case SequenceKind::kSaveSms:
      return "ButtonSaveSMS";
    case SequenceKind::kDeleteSms:
      return "ButtonDeleteSMS";
  }
  return "";
}

std::string_view ControlOf(Button button) {
  switch (button) {
    case Button::kLoadPhonebook:
      return "LoadPHONE";
    case Button::kSavePhonebook:
      return "SavePhone";
    case Button::kDeleteEntry:
      return "ButtonDeletePhone";
    case Button::kLoadSms:
      return "ButtonLoadSMS";
    case Button::kSaveSms:
      return "ButtonSaveSMS";
    case Button::kDeleteSms:
      return "ButtonDeleteSMS";
  }
  return "";
}

bool IsSlotSequence(SequenceKind kind) {
  return kind == SequenceKind::kSaveSms || kind == SequenceKind::kDeleteSms;
}

// "MASTER3", "MASTER3 and TEST1", "MASTER3, TEST1 and 2 more".
std::string ListOfNames(const std::vector<std::string>& names) {
  if (names.size() == 1) return names[0];
  if (names.size() == 2) return Fill(Translate("Report", "%1 and %2"), {names[0], names[1]});
  if (names.size() == 3)
    return Fill(Translate("Report", "%1, %2 and %3"), {names[0], names[1], names[2]});
  return Fill(Translate("Report", "%1, %2 and %3 more"),
              {names[0], names[1], std::to_string(names.size() - 2)});
}

// What happened to one item, on the wire and on the SIM.
std::string WordItem(const ItemResult& item, SequenceKind kind, const ReportNames& names) {
  const std::string name = names.item(item);
  const std::string reason = names.unit(item.reason);
  const std::string sent = names.unit(item.sent);
  const std::string found = names.unit(item.found);
  switch (item.outcome) {
    case Outcome::kDone:
      if (kind == SequenceKind::kDeleteEntry || kind == SequenceKind::kDeleteSms) {
        return Fill(Translate("Report", "%1: deleted"), {name});
      }
      return Fill(Translate("Report", "%1: written and read back (%2)"), {name, Quoted(sent)});
    case Outcome::kLeftEmpty:
      return Fill(Translate("Report", "%1: empty, nothing written"), {name});
    case Outcome::kUnchecked:
      return Fill(Translate("Report", "%1: sent, and the unit answered \"OK\"; not verified"),
                  {name});
    case Outcome::kRefused:
      return Fill(Translate("Report", "%1: sent, and refused by the unit: %2"), {name, reason});
    case Outcome::kNoAnswer:
      return Fill(Translate("Report", "%1: sent, and the unit never answered"), {name});
    case Outcome::kNotSent:
      return Fill(Translate("Report", "%1: not sent: %2"), {name, reason});
    case Outcome::kDiffers:
      return Fill(Translate("Report", "%1: the SIM holds %2 instead of %3"),
                  {name, found, Quoted(sent)});
    case Outcome::kMissing:
      return Fill(
          Translate("Report", "%1: sent, and the unit answered \"OK\", but it is not on the SIM"),
          {name});
    case Outcome::kUnexpected:
      return Fill(Translate("Report", "%1: the field is empty, but the SIM holds %2"),
                  {name, found});
    case Outcome::kStillThere:
      if (!item.reason.empty() && item.reason != Translate("Report", "no answer from the unit")) {
        return Fill(Translate("Report", "%1: still on the SIM (the unit answered %2)"),
                    {name, reason});
      }
      return Fill(Translate("Report", "%1: still on the SIM"), {name});
    case Outcome::kMoved:
      return Fill(Translate("Report", "%1: stored at another index: %2"), {name, found});
    case Outcome::kNotReached:
      return Fill(Translate("Report", "%1: not reached, nothing sent"), {name});
    case Outcome::kErased:
      return IsSlotSequence(kind)
                 ? Fill(Translate("Report",
                                  "%1: deleted, and not written again: it is not on the SIM"),
                        {name})
                 : Fill(Translate(
                            "Report",
                            "%1: erased by the purge, and not written again: it is not on the SIM"),
                        {name});
  }
  return name;
}

// The items the technician must know about first: not where the window
// shows them.
bool IsNotOnTheSim(Outcome outcome) {
  switch (outcome) {
    case Outcome::kRefused:
    case Outcome::kNoAnswer:
    case Outcome::kNotSent:
    case Outcome::kMissing:
    case Outcome::kErased:
    case Outcome::kNotReached:
      return true;
    default:
      return false;
  }
}

std::string Headline(const SequenceReport& report, const ReportNames& names) {
  std::vector<std::string> absent, other, unchecked;
  for (const ItemResult& item : report.items) {
    if (IsGood(item.outcome)) continue;
    if (item.outcome == Outcome::kUnchecked) {
      unchecked.push_back(names.item(item));
    } else if (IsNotOnTheSim(item.outcome)) {
      absent.push_back(names.item(item));
    } else {
      other.push_back(names.item(item));
    }
  }
  for (const Problem& problem : report.problems) {
    if (problem.kind == ProblemKind::kPurgeRefused ||
        problem.kind == ProblemKind::kPurgeUnanswered) {
      return Translate("Report", "Nothing was written: the unit did not purge its phonebook.");
    }
  }
  switch (report.kind) {
    case SequenceKind::kDeleteEntry:
    case SequenceKind::kDeleteSms:
      if (!other.empty() || !absent.empty()) {
        std::vector<std::string> all = other;
        all.insert(all.end(), absent.begin(), absent.end());
        return all.size() == 1
                   ? Fill(Translate("Report", "%1 is still on the SIM."), {all[0]})
                   : Fill(Translate("Report", "%1 are still on the SIM."), {ListOfNames(all)});
      }
      break;
    case SequenceKind::kSavePhonebook:
    case SequenceKind::kSaveSms: {
      std::string headline;
      if (!absent.empty()) {
        headline = absent.size() == 1
                       ? Fill(Translate("Report", "%1 is not on the SIM."), {absent[0]})
                       : Fill(Translate("Report", "%1 are not on the SIM."), {ListOfNames(absent)});
      }
      if (!other.empty()) {
        if (!headline.empty()) headline += " ";
        headline +=
            other.size() == 1
                ? Fill(Translate("Report", "%1 is not on the SIM as the window shows it."),
                       {other[0]})
                : Fill(Translate("Report", "%1 are not on the SIM as the window shows them."),
                       {ListOfNames(other)});
      }
      if (!headline.empty()) return headline;
      break;
    }
  }
  if (!unchecked.empty()) return Translate("Report", "The unit did not let the result be checked.");
  if (report.interrupted) return Translate("Report", "The sequence was interrupted.");
  return Translate("Report", "The unit did not do all that was asked.");
}

}  // namespace

ReportNames DesignNames() {
  ReportNames names;
  names.item = [](const ItemResult& item) -> std::string {
    switch (item.kind) {
      case ItemKind::kEntry:
        return item.number == kEntryCount ? std::string("CRED.CODE") : item.item;
      case ItemKind::kSlot:
        if (item.number >= 1 && item.number <= kSlotCount) {
          return std::string(kSlotCaptions[item.number - 1]);
        }
        return item.item;
      case ItemKind::kLocation:
        return item.item;
    }
    return item.item;
  };
  names.slot = [](int slot) {
    return slot >= 1 && slot <= kSlotCount ? std::string(kSlotCaptions[slot - 1])
                                           : std::to_string(slot);
  };
  names.button = [](std::string_view control) -> std::string {
    if (control == "LoadPHONE") return "Load PBook";
    if (control == "SavePhone") return "Save PBook";
    if (control == "ButtonDeletePhone") return "Delete PNum.";
    if (control == "ButtonLoadSMS") return "Load SMSs";
    if (control == "ButtonSaveSMS") return "Save SMSs";
    if (control == "ButtonDeleteSMS") return "Delele SMSs";
    return std::string(control);
  };
  names.unit = [](std::string_view bytes) { return std::string(bytes); };
  return names;
}

std::string ButtonOf(SequenceKind kind, const ReportNames& names) {
  return names.button(ControlOf(kind));
}

std::string WordProblem(const Problem& problem, SequenceKind kind, const ReportNames& names) {
  switch (problem.kind) {
    case ProblemKind::kInterrupted:
      return Fill(Translate("Report", "interrupted at step %1 of %2 (%3): %4"),
                  {std::to_string(problem.step), std::to_string(problem.steps), problem.doing,
                   problem.detail});
    case ProblemKind::kPurgeRefused:
      return Fill(
          Translate("Report",
                    "the unit refused to purge its phonebook (%1): nothing was written; the SIM "
                    "phonebook is as it was"),
          {names.unit(problem.detail)});
    case ProblemKind::kPurgeUnanswered:
      return Fill(
          Translate("Report",
                    "the unit did not answer the purge of its phonebook: nothing was written; "
                    "%1 shows what the SIM holds"),
          {names.button("LoadPHONE")});
    case ProblemKind::kDeletionFailed: {
      const std::string why = problem.detail.empty()
                                  ? Translate("Report", "the unit never answered")
                                  : names.unit(problem.detail);
      const std::string from = names.slot(problem.number);
      if (problem.number == kSlotCount) {
        return Fill(
            Translate("Report",
                      "the message of %1 could not be deleted (%2): %1 was not written; its "
                      "message is as it was"),
            {from, why});
      }
      return Fill(
          Translate("Report",
                    "the message of %1 could not be deleted (%2): %1 to %3 were not written; "
                    "their messages are as they were"),
          {from, why, names.slot(kSlotCount)});
    }
    case ProblemKind::kSlotsNotWritten:
      if (problem.number == kSlotCount) {
        return Fill(
            Translate("Report",
                      "%1 was not written, so that it is not stored at another slot's index"),
            {names.slot(kSlotCount)});
      }
      return Fill(
          Translate("Report",
                    "%1 to %2 were not written, so that none is stored at another slot's index"),
          {names.slot(problem.number), names.slot(kSlotCount)});
    case ProblemKind::kReadBackRefused:
      return Fill(
          Translate("Report", "the unit refused the read-back (%1): nothing could be checked"),
          {names.unit(problem.detail)});
    case ProblemKind::kReadBackUnanswered:
      return Translate("Report", "the unit did not answer the read-back: nothing could be checked");
    case ProblemKind::kReadBackLooksWrong:
      return Fill(
          Translate("Report",
                    "the message list read back looked wrong (%1): nothing could be checked"),
          {problem.detail});
  }
  (void)kind;
  return {};
}

ReportWording WordReport(const SequenceReport& report, const ReportNames& names) {
  ReportWording words;
  const std::string button = ButtonOf(report.kind, names);
  int bad = 0;
  for (const ItemResult& item : report.items) bad += IsGood(item.outcome) ? 0 : 1;

  for (const Problem& problem : report.problems) {
    words.lines.push_back(WordProblem(problem, report.kind, names));
  }
  for (const ItemResult& item : report.items) {
    if (!IsGood(item.outcome)) words.lines.push_back(WordItem(item, report.kind, names));
  }

  if (report.Clean()) {
    switch (report.kind) {
      case SequenceKind::kSavePhonebook:
        words.summary = Fill(Translate("Report", "%1: all %2 entries read back as written."),
                             {button, std::to_string(report.items.size())});
        break;
      case SequenceKind::kDeleteEntry:
        words.summary = Fill(Translate("Report", "%1: the entry is gone from the SIM."), {button});
        break;
      case SequenceKind::kSaveSms:
        words.summary = Fill(Translate("Report", "%1: all %2 messages read back as written."),
                             {button, std::to_string(report.items.size())});
        break;
      case SequenceKind::kDeleteSms:
        words.summary = Fill(Translate("Report", "%1: messages 1 to 6 deleted."), {button});
        break;
    }
    words.headline = words.summary;
    return words;
  }

  words.headline = Headline(report, names);
  words.summary = Fill(Translate("Report", "%1: %2 See the report."), {button, words.headline});

  // What to do next.
  std::set<std::string> codes;
  bool unanswered = false, refused = false, sim_trouble = false, memory_full = false;
  const auto note_result = [&](const std::string& result) {
    if (result.empty()) return;
    refused = true;
    const std::string meaning = ExplainResult(result);
    if (!meaning.empty())
      codes.insert(Fill(Translate("Report", "%1 means: %2."), {names.unit(result), meaning}));
    sim_trouble = sim_trouble || IsSimProblem(result);
    memory_full = memory_full || IsMemoryFull(result);
  };
  for (const ItemResult& item : report.items) {
    if (item.outcome == Outcome::kRefused) note_result(item.reason);
    if (item.outcome == Outcome::kNoAnswer) unanswered = true;
  }
  for (const Problem& problem : report.problems) {
    if (problem.kind == ProblemKind::kPurgeRefused ||
        problem.kind == ProblemKind::kReadBackRefused ||
        (problem.kind == ProblemKind::kDeletionFailed && !problem.detail.empty())) {
      note_result(problem.detail);
    }
    if (problem.kind == ProblemKind::kPurgeUnanswered ||
        problem.kind == ProblemKind::kReadBackUnanswered ||
        (problem.kind == ProblemKind::kDeletionFailed && problem.detail.empty())) {
      unanswered = true;
    }
  }
  words.advice.insert(words.advice.end(), codes.begin(), codes.end());
  if (sim_trouble) {
    words.advice.push_back(
        Translate("Report",
                  "Check the SIM card in the unit: it must be in place, and need no "
                  "PIN."));
  }
  if (memory_full) {
    words.advice.push_back(
        Translate("Report",
                  "The SIM's memory is full: delete what is not needed, then try "
                  "again."));
  }
  if (unanswered) {
    words.advice.push_back(
        Translate("Report",
                  "The unit did not answer every command: check the cable and the "
                  "unit's power."));
  }
  if (bad > 0 || refused || unanswered || report.interrupted) {
    words.advice.push_back(
        Fill(Translate("Report",
                       "Press %1 again; if the same happens again, note this report "
                       "for the service."),
             {button}));
  }
  return words;
}

std::string WordProgress(const SequenceProgress& progress, const ReportNames& names) {
  const std::string button = ButtonOf(progress.kind, names);
  std::string doing;
  const int step = progress.step;
  switch (progress.kind) {
    case SequenceKind::kSavePhonebook:
      if (step <= 1) {
        doing = Translate("Report", "emptying the SIM phonebook");
      } else if (step <= kEntryCount + 1) {
        ItemResult entry;
        entry.kind = ItemKind::kEntry;
        entry.number = step - 1;
        entry.item = std::string(kEntryNames[step - 2]);
        doing = Fill(Translate("Report", "writing %1"), {names.item(entry)});
      } else {
        doing = Translate("Report", "checking what the SIM holds");
      }
      break;
    case SequenceKind::kDeleteEntry:
      doing = step <= 1 ? Translate("Report", "deleting the entry")
                        : Translate("Report", "checking what the SIM holds");
      break;
    case SequenceKind::kSaveSms:
    case SequenceKind::kDeleteSms:
      if (step <= kSlotCount) {
        doing = Fill(Translate("Report", "deleting the message of %1"), {names.slot(step)});
      } else if (progress.kind == SequenceKind::kSaveSms && step <= 2 * kSlotCount) {
        doing = Fill(Translate("Report", "writing %1"), {names.slot(step - kSlotCount)});
      } else {
        doing = Translate("Report", "checking what the SIM holds");
      }
      break;
  }
  std::string text = Fill(Translate("Report", "%1: step %2 of %3, %4"),
                          {button, std::to_string(step), std::to_string(progress.steps), doing});
  if (!progress.waiting_for.empty()) {
    text += Fill(Translate("Report", "; waiting %1 s for the unit to answer"),
                 {std::to_string(kStallTicks)});
  }
  return text;
}

std::string WordIgnored(Button button, IgnoredBecause why, const ReportNames& names) {
  const std::string caption = names.button(ControlOf(button));
  switch (why) {
    case IgnoredBecause::kNoPort:
      return Fill(Translate("Report", "%1: no port is open."), {caption});
    case IgnoredBecause::kUnitBusy:
      return Fill(Translate("Report", "%1: the unit has not answered yet; try again in a moment."),
                  {caption});
    case IgnoredBecause::kSequenceRuns:
      return Fill(Translate("Report", "%1: another sequence is still running; wait for its end."),
                  {caption});
    case IgnoredBecause::kReadRuns:
      return Fill(
          Translate("Report", "%1: the unit is still sending what it was asked; wait for its end."),
          {caption});
    case IgnoredBecause::kNothingSelected:
      return Fill(Translate("Report", "%1: choose the entry to delete in the list first."),
                  {caption});
    case IgnoredBecause::kNotALocation:
      return Fill(Translate("Report", "%1: that line of the list names no entry of the SIM."),
                  {caption});
  }
  return caption;
}

}  // namespace vardolin
