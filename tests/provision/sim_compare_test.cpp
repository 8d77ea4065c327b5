// The whole SIM against the data file: what the sequences' own checks do
// not look at (entries of other names, entries beyond location 100,
// messages at other indices, an old message left at a slot's index).

#include "provision/sim_compare.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "provision/unit_record.h"

namespace vardolin::provision {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> Texts(const std::vector<ItemResult>& items) {
  std::vector<std::string> texts;
  for (const ItemResult& item : items) texts.push_back(item.item + " " + ItemText(item, true));
  return texts;
}

TEST(ProvisionWholeSim, EntriesOfOtherNamesAndBeyondLocation100AreUnexpected) {
  const std::vector<ReadEntry> read = {
      {"1", "+420601000001", "MASTER1"},
      {"2", "112", "TEST1"},
      {"3", "+420601000009", "MASTER9"},  // a ninth MASTER
      {"4", "+1555", "Dad"},              // a foreign entry
      {"5", "1", "IO"},                   // the unit's own entry, which the data file does not hold
      {"7", "+420601000002", "MASTER1"},  // a second MASTER1: the sequences' check says it differs
      {"150", "+420601000003", "MASTER3"},  // where the window's read never looks
      {"101", "*1#", "CRED"}};
  EXPECT_THAT(
      Texts(UnexpectedEntries(read)),
      ElementsAre("location 3 unexpected: the SIM holds MASTER9 \"+420601000009\"",
                  "location 4 unexpected: the SIM holds Dad \"+1555\"",
                  "location 5 unexpected: the SIM holds IO \"1\"",
                  "location 101 unexpected: the SIM holds CRED \"*1#\" (beyond location 100)",
                  "location 150 unexpected: the SIM holds MASTER3 \"+420601000003\" "
                  "(beyond location 100)"));
  EXPECT_TRUE(UnexpectedEntries({{"1", "112", "MASTER1"}, {"100", "*1#", "CRED"}}).empty());
}

std::array<ExpectedSlot, 6> Slots() {
  std::array<ExpectedSlot, 6> slots;
  for (int i = 0; i < 6; ++i) {
    slots[i] = {"+42060300000" + std::to_string(i + 1), " Slot " + std::to_string(i + 1)};
  }
  return slots;
}

Listing AsWritten() {
  Listing listing;
  for (int i = 1; i <= 6; ++i) {
    listing[i] = {"+42060300000" + std::to_string(i), " Slot " + std::to_string(i)};
  }
  return listing;
}

std::vector<std::string> Compare(const Listing& listing, std::vector<std::string>* extra,
                                 const std::vector<ItemResult>& steps = {},
                                 std::array<ExpectedSlot, 6> slots = Slots()) {
  std::vector<ItemResult> unexpected;
  const std::vector<std::string> texts = Texts(CompareSlots(slots, listing, steps, unexpected));
  *extra = Texts(unexpected);
  return texts;
}

TEST(ProvisionWholeSim, EachSlotMustHoldItsMessageAtItsIndexAndNothingElseBeThere) {
  std::vector<std::string> extra;
  EXPECT_THAT(Compare(AsWritten(), &extra),
              ElementsAre("slot 1 matches", "slot 2 matches", "slot 3 matches", "slot 4 matches",
                          "slot 5 matches", "slot 6 matches"));
  EXPECT_TRUE(extra.empty());

  // An extra message beyond the six.
  Listing more = AsWritten();
  more[9] = {"+420777", " Hello"};
  Compare(more, &extra);
  EXPECT_THAT(extra, ElementsAre("message 9 unexpected: the SIM holds +420777 \" Hello\""));

  // Slot 2's text at index 8, and an old message left at index 2: the slot
  // has moved, and the old message is no part of the data file.
  Listing stale = AsWritten();
  stale[8] = stale[2];
  stale[2] = {"+420600", " Old Lift1 text"};
  const std::vector<std::string> moved = Compare(stale, &extra);
  EXPECT_EQ(moved[1], "slot 2 moved: index 8 instead of 2; the next Load SMSs shows it there");
  EXPECT_THAT(extra,
              ElementsAre("message 2 unexpected: the SIM holds +420600 \" Old Lift1 text\""));

  // Another text at a slot's own index: it differs; nothing there: missing.
  Listing other = AsWritten();
  other[3].text = " Lift 2 ok";
  other.erase(5);
  const std::vector<std::string> texts = Compare(other, &extra);
  EXPECT_EQ(texts[2], "slot 3 differs: the SIM holds +420603000003 \" Lift 2 ok\"");
  EXPECT_EQ(texts[4], "slot 5 missing");
  EXPECT_TRUE(extra.empty());
}

TEST(ProvisionWholeSim, AnEmptySlotMayHoldNothingOrAnEmptyMessage) {
  std::array<ExpectedSlot, 6> slots = Slots();
  slots[3] = {};
  slots[4] = {};
  Listing listing = AsWritten();
  listing[4] = {"", ""};  // as the window's Save SMSs stores an empty slot
  listing.erase(5);
  std::vector<ItemResult> unexpected;
  const std::vector<ItemResult> items = CompareSlots(slots, listing, {}, unexpected);
  EXPECT_EQ(items[3].outcome, Outcome::kLeftEmpty);
  EXPECT_EQ(items[4].outcome, Outcome::kLeftEmpty);
  EXPECT_TRUE(unexpected.empty());
  // Something where the data file has nothing.
  listing[5] = {"+420999", " Not ours"};
  std::vector<std::string> extra;
  EXPECT_EQ(Compare(listing, &extra, {}, slots)[4],
            "slot 5 unexpected: the SIM holds +420999 \" Not ours\"");
}

TEST(ProvisionWholeSim, TheWritesOwnStepResultsStandAndWhatIsLeftAtTheirIndexIsUnexpected) {
  // Slot 4 refused (storage full), 5 and 6 erased; an old message still at
  // index 5 although its deletion was answered "OK".
  std::vector<ItemResult> steps;
  for (int slot = 1; slot <= 6; ++slot) {
    steps.push_back({"slot " + std::to_string(slot), Outcome::kDone, "", "", ""});
  }
  steps[3] = {"slot 4", Outcome::kRefused, "", "", "+CMS ERROR: 322"};
  steps[4] = {"slot 5", Outcome::kErased, "", "", ""};
  steps[5] = {"slot 6", Outcome::kErased, "", "", ""};
  Listing listing = AsWritten();
  listing.erase(4);
  listing[5] = {"+420600", " Old input2"};
  listing.erase(6);
  std::vector<std::string> extra;
  EXPECT_THAT(Compare(listing, &extra, steps),
              ElementsAre("slot 1 matches", "slot 2 matches", "slot 3 matches",
                          "slot 4 refused: +CMS ERROR: 322", "slot 5 erased", "slot 6 erased"));
  EXPECT_THAT(extra, ElementsAre("message 5 unexpected: the SIM holds +420600 \" Old input2\""));
}

TEST(ProvisionWholeSim, PhonebookAnswersAreReadStrictly) {
  EXPECT_EQ(ParsePhonebookLine("+CPBR: 101,\"+420601\",145,\"MASTER1\""),
            (ReadEntry{"101", "+420601", "MASTER1"}));
  EXPECT_EQ(ParsePhonebookLine("+CPBR: 7,\"\",129,\"\""), (ReadEntry{"7", "", ""}));
  for (const char* line :
       {"+CPBR: x,\"1\",129,\"A\"", "+CPBR: 7,\"1\",129", "+CPBS: 1,\"1\",129,\"A\"",
        "7,\"1\",129,\"A\"", "+CPBR: (1-250),20,14"}) {
    EXPECT_FALSE(ParsePhonebookLine(line).has_value()) << line;
  }
  EXPECT_EQ(PhonebookLocations("+CPBR: (1-250),20,14"), 250);
  EXPECT_EQ(PhonebookLocations("+CPBR: (1-100),40,16"), 100);
  for (const char* line : {"+CPBR: (0-250),20,14", "+CPBR: (1-x),20,14", "+CPBR: 1,\"2\",129,\"A\"",
                           "+CPBR: (1-99999),20,14", "OK"}) {
    EXPECT_FALSE(PhonebookLocations(line).has_value()) << line;
  }
}

}  // namespace
}  // namespace vardolin::provision
