// The read-back checks: what was planned and answered, against what the
// unit read back, item by item.

#include <gtest/gtest.h>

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

// Entries are matched by exact name, not by index: "112" read under MASTER2 or "master1" leaves
// MASTER1 missing. With a duplicate name one right number is not enough, so "999" and "112" read
// for a planned "112" still count as differing.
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
     Outcome::kUnchecked, ""},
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

// The check looks at the index the unit named and does not search the list for the text. A text
// stored at 5 is therefore missing although 2 and 8 hold the same one, and a text sent without an
// answer stays unchecked. A refusal likewise wins over the matching message at index 2.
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
     Outcome::kUnchecked},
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

TEST(SequenceReport, CleanOnlyWhenEveryItemIsAsShownAndNothingWentWrong) {
  SequenceReport report;
  report.kind = SequenceKind::kSavePhonebook;
  // An entry left empty on purpose is as good as one read back: both keep the report clean, and
  // both count in the "all 2 entries" of the summary.
  report.items = {{"MASTER1", Outcome::kDone, "112", "\"112\"", ""},
                  {"MASTER2", Outcome::kLeftEmpty, "", "", ""}};
  EXPECT_TRUE(report.Clean());
  EXPECT_EQ(report.Summary(), "Save PBook: all 2 entries read back as written.");
  EXPECT_EQ(report.Details(), "");

  // Of the four items now in the report only these two are wrong. The summary counts those 2, not
  // 4, and the details give a line to each of them and none to the clean ones.
  report.items.push_back({"MASTER3", Outcome::kRefused, "113", "", "+CME ERROR: 20"});
  report.items.push_back({"TEST1", Outcome::kDiffers, "114", "\"999\"", ""});
  EXPECT_FALSE(report.Clean());
  EXPECT_EQ(report.Summary(), "Save PBook: 2 items not as shown; see the report.");
  EXPECT_EQ(report.Details(),
            "MASTER3: refused by the unit: +CME ERROR: 20\n"
            "TEST1: the SIM holds \"999\" instead of \"114\"\n");

  // A report without items is not clean once it has a problem. Its single problem goes into the
  // summary in full, so nothing sends the reader to the report.
  SequenceReport problem;
  problem.kind = SequenceKind::kDeleteSms;
  problem.problems = {"the unit refused the read-back (ERROR): nothing could be checked"};
  EXPECT_FALSE(problem.Clean());
  EXPECT_EQ(problem.Summary(),
            "Delele SMSs: the unit refused the read-back (ERROR): nothing could be checked");

  // The interruption takes the place of the problem text in the summary.
  problem.interrupted = true;
  EXPECT_EQ(problem.Summary(), "Delele SMSs: interrupted; see the report.");
}

}  // namespace
}  // namespace vardolin
