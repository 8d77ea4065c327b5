// The read-back checks: what was planned and answered, against what the
// unit read back, item by item.

#include <gtest/gtest.h>

#include "simcard/report_wording.h"

#include "simcard/sequence_report.h"

namespace vardolin {
namespace {

using Read = std::vector<ReadEntry>;

// One planned entry set against one read-back. A read of nullopt means that no read-back took
// place, while an empty Read{} means the SIM was read and held nothing. The two lead to different
// outcomes for the same plan. The found text holds the read numbers in quotes, joined by a comma
// when the name turns up more than once.
struct EntryCase {
  const char* what;
  PlannedEntry planned;  // for MASTER1
  std::optional<Read> read;
  Outcome outcome;
  const char* found;
};

const EntryCase kEntryCases[] = {
    {"written and read back", {"112", StepState::kAnswered, ""}, Read{{"1", "112", "MASTER1"}},
     Outcome::kDone, "\"112\""},
    {"read back with another number", {"112", StepState::kAnswered, ""},
     Read{{"1", "113", "MASTER1"}}, Outcome::kDiffers, "\"113\""},
    {"read back twice (the purge failed)", {"112", StepState::kAnswered, ""},
     Read{{"1", "999", "MASTER1"}, {"2", "112", "MASTER1"}}, Outcome::kDiffers,
     "\"999\", \"112\""},
    {"not read back", {"112", StepState::kAnswered, ""}, Read{{"1", "112", "MASTER2"}},
     Outcome::kMissing, ""},
    {"names are exact", {"112", StepState::kAnswered, ""}, Read{{"1", "112", "master1"}},
     Outcome::kMissing, ""},
    {"empty field, nothing on the SIM", {"", StepState::kAnswered, ""}, Read{}, Outcome::kLeftEmpty,
     ""},
    {"empty field, yet on the SIM", {"", StepState::kAnswered, ""}, Read{{"4", "5", "MASTER1"}},
     Outcome::kUnexpected, "\"5\""},
    {"refused", {"112", StepState::kRefused, "+CME ERROR: 20"}, Read{}, Outcome::kRefused, ""},
    {"not sent", {",", StepState::kNotSent, "\",\" is not a phone number"}, Read{},
     Outcome::kNotSent, ""},
    {"not reached", {"", StepState::kNotReached, ""}, Read{}, Outcome::kNotReached, ""},
    {"no read-back: answered", {"112", StepState::kAnswered, ""}, std::nullopt,
     Outcome::kUnchecked, ""},
    {"no read-back: sent, no answer", {"112", StepState::kAwaiting, ""}, std::nullopt,
     Outcome::kNoAnswer, ""},
    {"no read-back: empty", {"", StepState::kAnswered, ""}, std::nullopt, Outcome::kLeftEmpty, ""},
};

TEST(CheckPhonebook, EachEntryAgainstTheRead) {
  for (const EntryCase& c : kEntryCases) {
    std::array<PlannedEntry, 17> plan{};
    // With every other entry empty and answered, the row under test is the one varying part of the
    // plan.
    for (PlannedEntry& p : plan) p.state = StepState::kAnswered;  // the others: empty, answered
    plan[0] = c.planned;
    const std::vector<ItemResult> results = CheckPhonebook(plan, c.read);
    ASSERT_EQ(results.size(), 17u);
    EXPECT_EQ(results[0].item, "MASTER1") << c.what;
    // Comparing the names instead of the enum values makes a failed check print readable text.
    EXPECT_EQ(OutcomeName(results[0].outcome), OutcomeName(c.outcome)) << c.what;
    EXPECT_EQ(results[0].found, c.found) << c.what;
    // The unit's or the sender's reason must come through unchanged, and stay empty for the rows
    // that have none.
    EXPECT_EQ(results[0].reason, c.planned.reason) << c.what;
    EXPECT_EQ(results[16].item, "CRED");
  }
}

TEST(CheckDeletedEntry, GoneStillThereRefusedOrUnread) {
  const Read without = {{"2", "155", "MASTER2"}};
  // Both entries carry the same name and number, and their index texts differ only by a leading
  // blank. The second one matches the deleted index "3" exactly, so the entry counts as still
  // there.
  const Read with = {{" 3", "112", "MASTER1"}, {"3", "112", "MASTER1"}};
  EXPECT_EQ(CheckDeletedEntry("3", "3:MASTER1[112]", StepState::kAnswered, "", without).outcome,
            Outcome::kDone);
  EXPECT_EQ(CheckDeletedEntry("3", "3:MASTER1[112]", StepState::kAnswered, "", with).outcome,
            Outcome::kStillThere);
  // The read here still holds entry 3, yet the refusal decides the outcome: the report keeps the
  // unit's own answer instead of kStillThere.
  const ItemResult refused =
      CheckDeletedEntry("3", "3:MASTER1[112]", StepState::kRefused, "ERROR", with);
  EXPECT_EQ(refused.outcome, Outcome::kRefused);
  EXPECT_EQ(refused.reason, "ERROR");
  EXPECT_EQ(refused.item, "entry 3:MASTER1[112]");
  // An answered deletion is not taken as done without a read to prove it.
  EXPECT_EQ(CheckDeletedEntry("3", "3:MASTER1[112]", StepState::kAnswered, "", std::nullopt).outcome,
            Outcome::kUnchecked);
}

// One planned text for slot 2 set against a listing. The last value of the planned slot is the
// index the unit named when it stored the text, or nullopt when it named none.
struct SlotCase {
  const char* what;
  PlannedSlot planned;  // for slot 2
  std::optional<Listing> listing;
  Outcome outcome;
};

// Indices 2 and 8 hold the same message, so only the index can tell kDone from kMoved. Index 3 has
// the same recipient but another text.
const Listing kListed = {{2, {"+420602", " two"}}, {8, {"+420602", " two"}}, {3, {"+420602", " xx"}}};

const SlotCase kSlotCases[] = {
    {"stored at its slot", {"+420602", " two", StepState::kAnswered, "", 2}, kListed, Outcome::kDone},
    {"stored elsewhere", {"+420602", " two", StepState::kAnswered, "", 8}, kListed, Outcome::kMoved},
    {"stored with another text", {"+420602", " two", StepState::kAnswered, "", 3}, kListed,
     Outcome::kDiffers},
    {"another recipient", {"+420699", " two", StepState::kAnswered, "", 2}, kListed,
     Outcome::kDiffers},
    {"stored where the list has nothing", {"+420602", " two", StepState::kAnswered, "", 5}, kListed,
     Outcome::kMissing},
    {"refused", {"+420602", " two", StepState::kRefused, "+CMS ERROR: 322", std::nullopt}, kListed,
     Outcome::kRefused},
    {"not sent", {"x", " two", StepState::kNotSent, "\"x\" is not a phone number", std::nullopt},
     kListed, Outcome::kNotSent},
    {"no list", {"+420602", " two", StepState::kAnswered, "", 2}, std::nullopt, Outcome::kUnchecked},
    {"sent, no answer", {"+420602", " two", StepState::kAwaiting, "", std::nullopt}, kListed,
     Outcome::kNoAnswer},
};

TEST(CheckSmsSlots, ATextBelongsToTheSlotWhoseTextWasSent) {
  for (const SlotCase& c : kSlotCases) {
    std::array<PlannedSlot, 6> plan{};
    // The array counts from 0 and the slots from 1, so slot 2 is plan[1].
    plan[1] = c.planned;
    const std::vector<ItemResult> results = CheckSmsSlots(plan, c.listing);
    ASSERT_EQ(results.size(), 6u);
    EXPECT_EQ(results[1].item, "slot 2");
    EXPECT_EQ(OutcomeName(results[1].outcome), OutcomeName(c.outcome)) << c.what;
    // A default-constructed slot reads as not reached, with or without a listing.
    EXPECT_EQ(results[0].outcome, Outcome::kNotReached) << c.what;
  }
  std::array<PlannedSlot, 6> moved{};
  moved[1] = {"+420602", " two", StepState::kAnswered, "", 8};
  // A moved text has the right content, so the found field tells where it lies instead of what it
  // holds.
  EXPECT_EQ(CheckSmsSlots(moved, kListed)[1].found,
            "index 8 instead of 2; the next Load SMSs shows it there");
}

// The report in the technician's words: what he must know first, what
// happened to each item on the wire, and what to do next.
TEST(SequenceReport, WordsWhatHappenedAndWhatToDo) {
  const auto item = [](const char* name, int number, Outcome outcome, const char* sent,
                       const char* found, const char* reason) {
    ItemResult r{name, outcome, sent, found, reason};
    r.kind = ItemKind::kEntry;
    r.number = number;
    return r;
  };
  SequenceReport report;
  report.kind = SequenceKind::kSavePhonebook;
  report.items = {item("MASTER1", 1, Outcome::kDone, "112", "\"112\"", ""),
                  item("MASTER2", 2, Outcome::kLeftEmpty, "", "", "")};
  EXPECT_TRUE(report.Clean());
  EXPECT_EQ(report.Summary(), "Save PBook: all 2 entries read back as written.");
  EXPECT_EQ(report.Details(), "");

  report.items.push_back(item("MASTER3", 3, Outcome::kRefused, "113", "", "+CME ERROR: 20"));
  report.items.push_back(item("TEST1", 9, Outcome::kDiffers, "114", "\"999\"", ""));
  report.items.push_back(item("CRED", 17, Outcome::kNoAnswer, "*101#", "", ""));
  EXPECT_FALSE(report.Clean());
  const ReportWording words = WordReport(report, DesignNames());
  EXPECT_EQ(words.headline,
            "MASTER3 and CRED.CODE are not on the SIM. TEST1 is not on the SIM as the window "
            "shows it.");
  EXPECT_EQ(report.Summary(), "Save PBook: " + words.headline + " See the report.");
  EXPECT_EQ(report.Details(),
            "MASTER3: sent, and refused by the unit: +CME ERROR: 20\n"
            "TEST1: the SIM holds \"999\" instead of \"114\"\n"
            "CRED.CODE: sent, and the unit never answered\n");
  EXPECT_EQ(words.advice,
            (std::vector<std::string>{
                "+CME ERROR: 20 means: memory full.",
                "The SIM's memory is full: delete what is not needed, then try again.",
                "The unit did not answer every command: check the cable and the unit's power.",
                "Press Save PBook again; if the same happens again, note this report for the "
                "service."}));
}

TEST(SequenceReport, WordsProblemsOfTheWholeSequence) {
  const struct {
    SequenceKind kind;
    Problem problem;
    const char* line;
    const char* headline;
  } cases[] = {
      {SequenceKind::kDeleteSms, {ProblemKind::kReadBackRefused, 0, "ERROR"},
       "the unit refused the read-back (ERROR): nothing could be checked",
       "The unit did not do all that was asked."},
      {SequenceKind::kSavePhonebook, {ProblemKind::kPurgeRefused, 0, "+CME ERROR: 3"},
       "the unit refused to purge its phonebook (+CME ERROR: 3): nothing was written; the SIM "
       "phonebook is as it was",
       "Nothing was written: the unit did not purge its phonebook."},
      {SequenceKind::kSaveSms, {ProblemKind::kDeletionFailed, 3, "+CMS ERROR: 500"},
       "the message of SMS Lift2 could not be deleted (+CMS ERROR: 500): SMS Lift2 to SMS "
       "input3 were not written; their messages are as they were",
       "The unit did not do all that was asked."},
      {SequenceKind::kSaveSms, {ProblemKind::kSlotsNotWritten, 6},
       "SMS input3 was not written, so that it is not stored at another slot's index",
       "The unit did not do all that was asked."},
  };
  for (const auto& c : cases) {
    SequenceReport report;
    report.kind = c.kind;
    report.problems = {c.problem};
    EXPECT_FALSE(report.Clean());
    const ReportWording words = WordReport(report, DesignNames());
    EXPECT_EQ(words.lines, std::vector<std::string>{c.line});
    EXPECT_EQ(words.headline, c.headline);
  }
  SequenceReport stopped;
  stopped.kind = SequenceKind::kSavePhonebook;
  stopped.interrupted = true;
  Problem interrupted{ProblemKind::kInterrupted, 0, "the window was closed"};
  interrupted.step = 6;
  interrupted.steps = 19;
  interrupted.doing = "writing MASTER5";
  stopped.problems = {interrupted};
  stopped.items.push_back({"MASTER5", Outcome::kErased, "", "", "", ItemKind::kEntry, 5});
  EXPECT_EQ(stopped.Details(),
            "interrupted at step 6 of 19 (writing MASTER5): the window was closed\n"
            "MASTER5: erased by the purge, and not written again: it is not on the SIM\n");
  EXPECT_EQ(WordReport(stopped, DesignNames()).headline, "MASTER5 is not on the SIM.");
}

// A refused deletion: the entry is where the window shows it.
TEST(SequenceReport, ARefusedDeletionSaysTheEntryIsStillThere) {
  SequenceReport report;
  report.kind = SequenceKind::kDeleteEntry;
  report.items.push_back({"entry 3:MASTER2[112]", Outcome::kRefused, "", "", "+CME ERROR: 21",
                          ItemKind::kLocation, 0});
  const ReportWording words = WordReport(report, DesignNames());
  EXPECT_EQ(words.headline, "entry 3:MASTER2[112] is still on the SIM.");
  EXPECT_EQ(words.advice.front(), "+CME ERROR: 21 means: invalid index.");
}

}  // namespace
}  // namespace vardolin
