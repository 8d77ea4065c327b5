// The report writers and what goes into them: the words of each item's
// result, the judgement of a unit, the CSV and JSON forms with what a unit
// may send (quotes, commas, line ends, bytes of its code page, text that a
// spreadsheet would run as a formula).

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/error.h"
#include "provision/report.h"
#include "simcard/sim_operations.h"
#include "tests/support/temp_dir.h"

namespace vardolin::provision {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using vardolin::testing::TempDir;

// One row of the table below: the first four fields go into the call, and text is the exact
// wording that must come back.
struct Worded {
  Outcome outcome;
  bool verify_only;
  std::string reason;
  std::string found;
  std::string text;
};

// The wording is a fixed word for the outcome, followed in some cases by one explaining field.
// Refused and not sent append the reason; differs, unexpected and moved append what was found, the
// first two after "the SIM holds". Missing, empty and not reached stand alone. The mode changes
// the word for kDone: written after a write, matches after a comparison.
TEST(ProvisionReport, EachOutcomeHasItsWordAndWhatExplainsIt) {
  const Worded cases[] = {
      {Outcome::kDone, false, "", "\"112\"", "written"},
      {Outcome::kDone, true, "", "\"112\"", "matches"},
      {Outcome::kLeftEmpty, false, "", "", "empty"},
      {Outcome::kUnchecked, false, "", "", "not verified"},
      {Outcome::kRefused, false, "+CME ERROR: 27", "", "refused: +CME ERROR: 27"},
      {Outcome::kNotSent, false, "\"a\" is not a phone number", "",
       "not sent: \"a\" is not a phone number"},
      {Outcome::kDiffers, true, "", "\"113\"", "differs: the SIM holds \"113\""},
      {Outcome::kMissing, false, "", "", "missing"},
      {Outcome::kUnexpected, true, "", "\"999\"", "unexpected: the SIM holds \"999\""},
      {Outcome::kMoved, false, "", "index 4 instead of 5", "moved: index 4 instead of 5"},
      {Outcome::kNotReached, false, "", "", "not reached"},
  };
  for (const Worded& c : cases) {
    // ItemResult takes found before reason, the reverse of Worded, so the two strings must not be
    // swapped here. The name and the expected number are the same in each case and appear in none
    // of the texts.
    ItemResult item{"MASTER1", c.outcome, "112", c.found, c.reason};
    EXPECT_EQ(ItemText(item, c.verify_only), c.text);
  }
}

// Both flags are set because Judge fails a part that was asked for but not reached. Tests that
// need another state clear a flag afterwards.
PartRecord Part(std::vector<ItemResult> items) {
  PartRecord part;
  part.asked = true;
  part.reached = true;
  part.items = std::move(items);
  return part;
}

// A phonebook with one number in it: each known entry starts as left empty, then the first is
// replaced.
std::vector<ItemResult> WrittenPhonebook() {
  std::vector<ItemResult> items;
  for (std::string_view name : kEntryNames) {
    items.push_back({std::string(name), Outcome::kLeftEmpty, "", "", ""});
  }
  // The expected number is bare, while the found one carries its own quotation marks, since
  // ItemText copies found into the sentence as it stands.
  items[0] = {"MASTER1", Outcome::kDone, "+420601000001", "\"+420601000001\"", ""};
  return items;
}

// Slot names count from 1 but the vector from 0, so items[1] is "slot 2".
std::vector<ItemResult> WrittenSlots() {
  std::vector<ItemResult> items;
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    items.push_back({"slot " + std::to_string(slot), Outcome::kDone, "", "", ""});
  }
  return items;
}

// The record is built from the number and constants alone, so two calls with one number give equal
// records and reports can be compared byte for byte. The outcome is not set here: a test calls
// Judge, or sets it by hand.
UnitRecord Unit(int number) {
  UnitRecord unit;
  unit.unit = number;
  unit.port = "COM" + std::to_string(number + 1);
  unit.device = "/dev/pts/" + std::to_string(number);
  unit.simulator = "/run/user/1000/kestrune-sim/unit" + std::to_string(number);
  unit.manufacturer = "Kestrune";
  unit.module_serial = "490154203237518";
  unit.phonebook = Part(WrittenPhonebook());
  unit.sms = Part(WrittenSlots());
  unit.started = std::chrono::system_clock::time_point(std::chrono::milliseconds(1797243750123));
  // 30.123 s plus 5678 ms gives the end at 35.801 s and the 5.678 seconds that the CSV and JSON
  // tests look for.
  unit.ended = *unit.started + std::chrono::milliseconds(5678);
  return unit;
}

TEST(ProvisionReport, AUnitIsVerifiedOnlyWhenEveryAskedPartIsClean) {
  UnitRecord clean = Unit(1);
  Judge(clean, false);
  EXPECT_EQ(clean.outcome, UnitOutcome::kVerified);
  EXPECT_EQ(clean.reason, "");

  UnitRecord refused = Unit(2);
  refused.phonebook.items[2] = {"MASTER3", Outcome::kRefused, "1", "", "ERROR"};
  refused.sms.items[1] = {"slot 2", Outcome::kMissing, "+4206 \" Hi\"", "", ""};
  Judge(refused, false);
  EXPECT_EQ(refused.outcome, UnitOutcome::kFailed);
  // Faults are joined with "; ", phonebook before SMS, each as the item's name and its text. The
  // expected values of the two items are not repeated.
  EXPECT_EQ(refused.reason, "MASTER3 refused: ERROR; slot 2 missing");

  // A problem of the sequence as a whole (a refused purge) fails it even
  // when every item reads back.
  UnitRecord purge = Unit(3);
  purge.phonebook.problems = {"the unit refused to purge its phonebook (ERROR)"};
  Judge(purge, false);
  EXPECT_EQ(purge.outcome, UnitOutcome::kFailed);
  EXPECT_THAT(purge.reason, HasSubstr("refused to purge"));

  // A part that was asked for but never reached is not verified.
  UnitRecord unreached = Unit(4);
  unreached.sms.reached = false;
  unreached.sms.items = NotReachedSlots();
  Judge(unreached, false);
  EXPECT_EQ(unreached.outcome, UnitOutcome::kFailed);

  // A part left out by --only does not count.
  UnitRecord only = Unit(5);
  only.sms = PartRecord{};
  Judge(only, false);
  EXPECT_EQ(only.outcome, UnitOutcome::kVerified);

  // A unit that ended on its own (no answer, stopped) keeps its reason.
  UnitRecord silent = Unit(6);
  // The outcome has to be set before Judge runs. The items of this unit are all written or empty,
  // so a verdict drawn from them alone would come out as verified and the time-out would be lost.
  silent.outcome = UnitOutcome::kFailed;
  silent.reason = "no answer for 10 s to \"AT+CMGW=+4206\"";
  Judge(silent, false);
  EXPECT_EQ(silent.reason, "no answer for 10 s to \"AT+CMGW=+4206\"");
  UnitRecord stopped = Unit(7);
  stopped.outcome = UnitOutcome::kInterrupted;
  stopped.reason = "stopped (Ctrl+C)";
  Judge(stopped, false);
  EXPECT_EQ(stopped.outcome, UnitOutcome::kInterrupted);
}

TEST(ProvisionReport, WhatIsWrongIsBoundedToAFewItems) {
  UnitRecord unit = Unit(1);
  for (ItemResult& item : unit.phonebook.items) item.outcome = Outcome::kMissing;
  // All 17 phonebook entries are missing and the limit is 2, so two are named and the other 15 are
  // only counted. The six written slots add nothing.
  EXPECT_EQ(WhatIsWrong(unit, false, 2), "MASTER1 missing; MASTER2 missing; and 15 more");
}

// Splits at each CR LF, even inside a quoted cell, so it suits only reports whose cells hold no
// line ends.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  // After the loop, start lies just past the last CR LF. It equals the text's size only if nothing
  // follows that line end.
  EXPECT_EQ(start, text.size()) << "a line without CR LF at the end";
  return lines;
}

TEST(ProvisionReport, CsvHasAHeaderAndOneRowPerUnitWithEveryItem) {
  UnitRecord good = Unit(1);
  Judge(good, false);
  UnitRecord bad = Unit(2);
  // The found text holds quotation marks and a comma. In the CSV it must be wrapped in quotes with
  // each inner quote doubled, both in the item's column and in the reason that Judge builds from
  // it.
  bad.phonebook.items[0] = {"MASTER1", Outcome::kDiffers, "+420601000001", "\"1\", \"2\"", ""};
  bad.sms = PartRecord{};  // --only phonebook
  bad.sms.asked = false;
  Judge(bad, false);
  const std::vector<std::string> lines = Lines(FormatCsv({"unit.kvt", false, "5.1.0"}, {good, bad}));
  ASSERT_EQ(lines.size(), 3u);
  // 13 columns describe the unit, then come 17 phonebook entries and 6 slots. The order is fixed,
  // and a part left out keeps its columns, so rows of different runs line up.
  EXPECT_EQ(lines[0],
            "unit,port,device,by_id,serial_number,simulator,manufacturer,module_serial,result,"
            "reason,started,ended,seconds,MASTER1,MASTER2,MASTER3,MASTER4,MASTER5,MASTER6,MASTER7,"
            "MASTER8,TEST1,TEST2,TEST3,TEST4,TEST5,TEST6,TEST7,TEST8,CRED,slot 1,slot 2,slot 3,"
            "slot 4,slot 5,slot 6");
  EXPECT_EQ(lines[1],
            "1,COM2,/dev/pts/1,,,/run/user/1000/kestrune-sim/unit1,Kestrune,490154203237518,"
            "verified,,2026-12-14T10:22:30.123Z,2026-12-14T10:22:35.801Z,5.678,written,empty,"
            "empty,empty,empty,empty,empty,empty,empty,empty,empty,empty,empty,empty,empty,empty,"
            "empty,written,written,written,written,written,written");
  // Quotes and commas of the SIM's numbers are quoted; the SMS columns of a
  // part left out stay empty.
  EXPECT_EQ(lines[2],
            "2,COM3,/dev/pts/2,,,/run/user/1000/kestrune-sim/unit2,Kestrune,490154203237518,"
            "failed,\"MASTER1 differs: the SIM holds \"\"1\"\", \"\"2\"\"\",2026-12-14T10:22:30.123Z,"
            "2026-12-14T10:22:35.801Z,5.678,\"differs: the SIM holds \"\"1\"\", \"\"2\"\"\",empty,"
            "empty,empty,empty,empty,empty,empty,empty,empty,empty,empty,empty,empty,empty,empty,"
            "empty,,,,,,");
}

// A leading "=" or "+" gets an apostrophe in front, so a spreadsheet shows the cell as text. This
// is separate from quoting: the first value needs both because it contains quotes, the second only
// the apostrophe. A line end inside a cell is kept, within quotes.
TEST(ProvisionReport, CsvCellsFromTheUnitCannotActAsFormulasOrBreakRows) {
  UnitRecord unit = Unit(1);
  unit.manufacturer = "=HYPERLINK(\"http://x\")";
  unit.module_serial = "+490154";
  unit.reason = "line one\r\nline two";
  unit.outcome = UnitOutcome::kFailed;
  const std::string csv = FormatCsv({"unit.kvt", false, "5.1.0"}, {unit});
  EXPECT_THAT(csv, HasSubstr(",\"'=HYPERLINK(\"\"http://x\"\")\","));
  EXPECT_THAT(csv, HasSubstr(",'+490154,"));
  EXPECT_THAT(csv, HasSubstr(",\"line one\r\nline two\","));
}

TEST(ProvisionReport, JsonHoldsTheItemsInFullAndEscapesWhatTheUnitSent) {
  UnitRecord unit = Unit(1);
  unit.manufacturer = "Kes\"trune\\ \x01";
  unit.module_serial = "caf\xc3\xa9 \xe9";  // UTF-8, then a lone byte of an 8-bit code page
  unit.phonebook.items[2] = {"MASTER3", Outcome::kRefused, "+420601000003", "", "+CME ERROR: 27"};
  // The items are still in the record; clearing asked is enough to have the whole part written as
  // null.
  unit.sms.asked = false;
  unit.notes = {"an answer could not be read"};
  Judge(unit, true);
  const std::string json = FormatJson({"unit.kvt", true, "5.1.0"}, {unit});
  EXPECT_THAT(json, HasSubstr("\"mode\": \"verify-only\""));
  EXPECT_THAT(json, HasSubstr("\"data_file\": \"unit.kvt\""));
  EXPECT_THAT(json, HasSubstr("\"manufacturer\": \"Kes\\\"trune\\\\ \\u0001\""));
  EXPECT_THAT(json, HasSubstr("\"module_serial\": \"caf\xc3\xa9 \\u00e9\""));
  EXPECT_THAT(json, HasSubstr("\"result\": \"failed\""));
  EXPECT_THAT(json, HasSubstr("\"seconds\": 5.678"));
  EXPECT_THAT(json, HasSubstr("\"sms\": null"));
  EXPECT_THAT(json, HasSubstr("\"notes\": [\n        \"an answer could not be read\"\n      ]"));
  // Unlike a CSV cell, the JSON keeps the bare result word apart from its reason. The match
  // includes indentation and member order, so a change of layout fails here too.
  EXPECT_THAT(json, HasSubstr("            \"item\": \"MASTER3\",\n"
                              "            \"result\": \"refused\",\n"
                              "            \"expected\": \"+420601000003\",\n"
                              "            \"found\": \"\",\n"
                              "            \"reason\": \"+CME ERROR: 27\"\n"));
  EXPECT_THAT(json, HasSubstr("\"item\": \"MASTER1\",\n            \"result\": \"matches\""));
  // Nothing but printable ASCII and valid UTF-8 is written.
  for (unsigned char c : json) EXPECT_TRUE(c >= 0x20 || c == '\n') << int(c);
}

// Only the last extension counts, in upper or lower case, and it needs its dot: "out.csv.txt" and
// plain "csv" give no format.
TEST(ProvisionReport, ReportFormatFollowsTheExtension) {
  EXPECT_EQ(ReportFormatOf("a/out.csv"), ReportFormat::kCsv);
  EXPECT_EQ(ReportFormatOf("OUT.CSV"), ReportFormat::kCsv);
  EXPECT_EQ(ReportFormatOf("out.Json"), ReportFormat::kJson);
  EXPECT_EQ(ReportFormatOf("out.csv.txt"), std::nullopt);
  EXPECT_EQ(ReportFormatOf("csv"), std::nullopt);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ProvisionReport, WritingReplacesTheFileWholeOrLeavesItAsItWas) {
  TempDir dir;
  const std::string path = dir / "out.csv";
  { std::ofstream(path) << "old report"; }
  WriteReport(path, {"unit.kvt", false, "5.1.0"}, {Unit(1)});
  EXPECT_EQ(ReadFile(path), FormatCsv({"unit.kvt", false, "5.1.0"}, {Unit(1)}));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The umask can be read only by setting it, so the lambda sets 0 and puts the old value back at
  // once. With a umask of 022 the report must have mode 0644; one left with owner-only rights, as
  // mkstemp creates files, would fail.
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~[] { const mode_t m = ::umask(0); ::umask(m); return m; }());

  // A report that cannot take the place of what is there (a folder of that
  // name): an error, and nothing is left behind.
  const std::string taken = dir / "taken.json";
  ASSERT_EQ(::mkdir(taken.c_str(), 0700), 0);
  EXPECT_THROW(WriteReport(taken, {"unit.kvt", true, "5.1.0"}, {Unit(2)}), Error);
  // The count takes in each name directly in the folder, so a temporary file left by the failed
  // write would make it three.
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 2u);  // out.csv and the folder
  EXPECT_THROW(WriteReport(dir / "missing/out.csv", {"unit.kvt", true, "5.1.0"}, {Unit(2)}),
               Error);
}

}  // namespace
}  // namespace vardolin::provision
