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
#include <functional>
#include <map>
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

// Compares the words, rows and files of the reports with exact expected text. The builders Part,
// WrittenPhonebook, WrittenSlots and Unit give a complete record with fixed times; a test alters
// it, mostly passes it through Judge, which settles outcome and reason, and then formats it with
// CsvRow or JsonLine. Unit gives the same record for the same number, so the ReportFile tests
// build the expected file content with the same formatters instead of storing it. The tests share
// no state, and those that write files work in a TempDir of their own.
struct Worded {
  Outcome outcome;
  bool verify_only;
  // Explains a refusal or an unsent item; for a moved item the explanation travels in `found`
  // instead.
  std::string reason;
  // Carries its own quotation marks when it is a number, because ItemText puts it into the
  // sentence as it stands.
  std::string found;
  std::string text;
};

// Only kDone is tried in both modes: the same outcome reads "written" after a write and "matches"
// after a mere check.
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
    // ItemResult takes what was found before the reason, the reverse of Worded. The expected
    // number "112" appears in none of the texts, so a mix-up of expected and found would show in
    // the "differs" case, which must name "113".
    ItemResult item{"MASTER1", c.outcome, "112", c.found, c.reason};
    EXPECT_EQ(ItemText(item, c.verify_only), c.text);
  }
}

// Marks the part as both asked for and reached, so that Judge goes by its items. Problems and
// unexpected entries keep their defaults for a test to fill in.
PartRecord Part(std::vector<ItemResult> items) {
  PartRecord part;
  part.asked = true;
  part.reached = true;
  part.items = std::move(items);
  return part;
}

// Builds one item per name in the order of kEntryNames. Tests change items by position and rely on
// that order: items[2] is MASTER3.
std::vector<ItemResult> WrittenPhonebook() {
  std::vector<ItemResult> items;
  for (std::string_view name : kEntryNames) {
    items.push_back({std::string(name), Outcome::kLeftEmpty, "", "", ""});
  }
  // Replaces the first item as a whole, name included, so MASTER1 has to be the first of
  // kEntryNames; otherwise one name would be lost and MASTER1 would appear twice.
  items[0] = {"MASTER1", Outcome::kDone, "+420601000001", "\"+420601000001\"", ""};
  return items;
}

std::vector<ItemResult> WrittenSlots() {
  std::vector<ItemResult> items;
  // Slots are named from 1 while the vector counts from 0, so items[1] is "slot 2".
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    items.push_back({"slot " + std::to_string(slot), Outcome::kDone, "", "", ""});
  }
  return items;
}

// The label, by_id and serial number stay unset, which is why their CSV cells are expected to be
// empty.
UnitRecord Unit(int number) {
  UnitRecord unit;
  unit.unit = number;
  // The COM number is one above the unit's and the device number equals it (unit 1 is COM2 on
  // /dev/pts/1), so swapped values cannot pass unnoticed.
  unit.port = "COM" + std::to_string(number + 1);
  unit.device = "/dev/pts/" + std::to_string(number);
  unit.simulator = "/run/user/1000/kestrune-sim/unit" + std::to_string(number);
  unit.maker = "Kestrune";
  unit.model = "KS-100";
  unit.imei = "490154203237518";
  unit.iccid = "89001010000000000018";
  unit.imsi = "001010000000001";
  unit.phonebook = Part(WrittenPhonebook());
  unit.sms = Part(WrittenSlots());
  // A fixed instant, 2026-12-14T10:22:30.123Z, keeps the rows repeatable; its milliseconds show
  // that the fraction is written out.
  unit.started = std::chrono::system_clock::time_point(std::chrono::milliseconds(1797243750123));
  // Reads the start through `*`, so the start must be set first. 30.123 s plus 5.678 s gives the
  // 35.801 s expected in the rows.
  unit.ended = *unit.started + std::chrono::milliseconds(5678);
  return unit;
}

TEST(ProvisionReport, AUnitIsVerifiedOnlyWhenEveryAskedPartIsClean) {
  UnitRecord clean = Unit(1);
  // Judge writes outcome and reason into the record itself, so each case below starts from a fresh
  // Unit.
  Judge(clean, false);
  EXPECT_EQ(clean.outcome, UnitOutcome::kVerified);
  EXPECT_EQ(clean.reason, "");

  UnitRecord refused = Unit(2);
  refused.phonebook.items[2] = {"MASTER3", Outcome::kRefused, "1", "", "ERROR"};
  refused.sms.items[1] = {"slot 2", Outcome::kMissing, "+4206 \" Hi\"", "", ""};
  Judge(refused, false);
  EXPECT_EQ(refused.outcome, UnitOutcome::kFailed);
  // Phonebook items come before slots, joined by "; ", each as the item's name followed by its
  // ItemText. The items that went well are not mentioned.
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
  // The items are replaced along with the flag, as the slots from WrittenSlots would still claim
  // to be done.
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
  // The outcome is set before Judge runs. All items of this record are good, so a judgement from
  // the items alone would turn it into verified and lose the reason.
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
  // Spoils all 17 phonebook entries and leaves the slots good. With a limit of 2, two are named
  // and 17 - 2 = 15 are counted.
  for (ItemResult& item : unit.phonebook.items) item.outcome = Outcome::kMissing;
  EXPECT_EQ(WhatIsWrong(unit, false, 2), "MASTER1 missing; MASTER2 missing; and 15 more");
}

// Splits at CR LF only, so a lone line feed stays inside its line. It knows nothing of CSV
// quoting: a cell holding CR LF would be split as well, so it suits only rows without such cells.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  // After the last CR LF, start stands at the end of the text. For "a\r\nb" it stops at 3 of 4
  // characters, and the unfinished "b" is reported instead of being dropped silently.
  EXPECT_EQ(start, text.size()) << "a line without CR LF at the end";
  return lines;
}

// What is the same for all rows of a run: data file, its hash, mode and version. The default is
// write mode with nothing cleaned.
ReportHeader Header(bool verify_only = false) {
  ReportHeader header;
  header.data_file = "unit.kvt";
  header.data_sha256 = "ab12";
  header.verify_only = verify_only;
  header.version = "5.1.0";
  return header;
}

TEST(ProvisionReport, CsvHasAHeaderAndOneRowPerUnitWithEveryItem) {
  UnitRecord good = Unit(1);
  good.label = "A17";
  Judge(good, false);
  UnitRecord bad = Unit(2);
  // The found text holds both quotation marks and a comma, so its cell needs quoting and doubled
  // quotes, in its own column and again in the reason.
  bad.phonebook.items[0] = {"MASTER1", Outcome::kDiffers, "+420601000001", "\"1\", \"2\"", ""};
  bad.phonebook.unexpected = {
      {"location 7", Outcome::kUnexpected, "", "MASTER9 \"112\"", ""},
      {"location 150", Outcome::kUnexpected, "", "CRED \"*1#\" (beyond location 100)", ""}};
  bad.sms = PartRecord{};  // --only phonebook
  bad.sms.asked = false;
  Judge(bad, false);
  ReportHeader header = Header();
  // Cleaned texts belong to the header and not to a unit, so both rows repeat them.
  header.cleaned = {"SMSText2 \"Lift 1\" as \" Lift 1\""};
  const std::vector<std::string> lines =
      Lines(CsvHeader() + CsvRow(header, good) + CsvRow(header, bad));
  // Stops the test here on a wrong count, since the checks below index lines[2].
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0],
            "unit,label,port,device,by_id,serial_number,simulator,maker,model,imei,iccid,imsi,"
            "result,reason,started,ended,seconds,mode,data_file,data_sha256,version,cleaned,"
            "MASTER1,MASTER2,MASTER3,MASTER4,MASTER5,MASTER6,MASTER7,MASTER8,TEST1,TEST2,TEST3,"
            "TEST4,TEST5,TEST6,TEST7,TEST8,CRED,slot 1,slot 2,slot 3,slot 4,slot 5,slot 6,"
            "unexpected");
  // The two empty cells after the device are by_id and serial_number, the empty one after
  // "verified" is the reason, and the closing comma leaves the last column, unexpected, empty.
  EXPECT_EQ(lines[1],
            "1,A17,COM2,/dev/pts/1,,,/run/user/1000/kestrune-sim/unit1,Kestrune,KS-100,"
            "490154203237518,89001010000000000018,001010000000001,verified,,"
            "2026-12-14T10:22:30.123Z,2026-12-14T10:22:35.801Z,5.678,write,unit.kvt,ab12,5.1.0,"
            "\"SMSText2 \"\"Lift 1\"\" as \"\" Lift 1\"\"\",written,empty,"
            "empty,empty,empty,empty,empty,empty,empty,empty,empty,empty,empty,empty,empty,empty,"
            "empty,written,written,written,written,written,written,");
  // Quotes and commas of the SIM's numbers are quoted; the SMS columns of a
  // part left out stay empty; what the SIM holds beyond the data file is the
  // last column, and fails the unit.
  EXPECT_EQ(lines[2],
            "2,,COM3,/dev/pts/2,,,/run/user/1000/kestrune-sim/unit2,Kestrune,KS-100,"
            "490154203237518,89001010000000000018,001010000000001,failed,"
            "\"MASTER1 differs: the SIM holds \"\"1\"\", \"\"2\"\"; location 7 unexpected: the SIM "
            "holds MASTER9 \"\"112\"\"; location 150 unexpected: the SIM holds CRED \"\"*1#\"\" "
            "(beyond location 100)\",2026-12-14T10:22:30.123Z,"
            "2026-12-14T10:22:35.801Z,5.678,write,unit.kvt,ab12,5.1.0,"
            "\"SMSText2 \"\"Lift 1\"\" as \"\" Lift 1\"\"\",\"differs: the SIM holds \"\"1\"\", "
            "\"\"2\"\"\",empty,empty,empty,empty,empty,empty,empty,empty,empty,empty,empty,empty,"
            "empty,empty,empty,empty,,,,,,,\"location 7 unexpected: the SIM holds MASTER9 "
            "\"\"112\"\"; location 150 unexpected: the SIM holds CRED \"\"*1#\"\" (beyond "
            "location 100)\"");
}

TEST(ProvisionReport, CsvCellsFromTheUnitCannotActAsFormulasOrBreakRows) {
  UnitRecord unit = Unit(1);
  unit.maker = "=HYPERLINK(\"http://x\")";
  unit.imei = "+490154";
  unit.label = "@A17";
  // This line end stays in the cell. The quotes expected around it keep the row whole for a CSV
  // reader, though it covers two lines of the file.
  unit.reason = "line one\r\nline two";
  unit.outcome = UnitOutcome::kFailed;
  const std::string csv = CsvRow(Header(), unit);
  // Both protections apply at once: an apostrophe goes in front of the leading "=", then the cell
  // is quoted with its inner quotes doubled.
  EXPECT_THAT(csv, HasSubstr(",\"'=HYPERLINK(\"\"http://x\"\")\","));
  // With no comma, quote or line end in the value, the apostrophe is added without quoting the
  // cell.
  EXPECT_THAT(csv, HasSubstr(",'+490154,"));
  EXPECT_THAT(csv, HasSubstr("1,'@A17,"));
  EXPECT_THAT(csv, HasSubstr(",\"line one\r\nline two\","));
}

TEST(ProvisionReport, JsonLinesHoldTheItemsInFullAndEscapeWhatTheUnitSent) {
  UnitRecord unit = Unit(1);
  unit.maker = "Kes\"trune\\ \x01";
  unit.imei = "caf\xc3\xa9 \xe9";  // UTF-8, then a lone byte of an 8-bit code page
  unit.phonebook.items[2] = {"MASTER3", Outcome::kRefused, "+420601000003", "", "+CME ERROR: 27"};
  // The slot items stay filled in, yet "sms" is expected to be null: the flag decides, not whether
  // items exist.
  unit.sms.asked = false;
  unit.notes = {"an answer could not be read"};
  unit.reason = "line one\nline two";
  // Judged as verify-only, in step with Header(true) below; the same mode makes MASTER1 read
  // "matches" instead of "written".
  Judge(unit, true);
  const std::string json = JsonLine(Header(true), unit);
  // One line, ended by its line feed: a file of them stays valid row by row.
  ASSERT_FALSE(json.empty());
  EXPECT_EQ(json.back(), '\n');
  // The first line feed found must also be the last character, so the ones inside the record's
  // texts cannot have been written raw.
  EXPECT_EQ(json.find('\n'), json.size() - 1);
  EXPECT_THAT(json,
              ::testing::StartsWith("{\"program\":\"vardolin-provision\",\"version\":\"5.1.0\","
                                    "\"mode\":\"verify-only\",\"data_file\":\"unit.kvt\","
                                    "\"data_sha256\":\"ab12\","));
  EXPECT_THAT(json, HasSubstr("\"maker\":\"Kes\\\"trune\\\\ \\u0001\""));
  // The valid two-byte sequence passes through unchanged, while the lone byte 0xE9 is escaped as
  // the code point of the same value.
  EXPECT_THAT(json, HasSubstr("\"imei\":\"caf\xc3\xa9 \\u00e9\""));
  EXPECT_THAT(json, HasSubstr("\"iccid\":\"89001010000000000018\",\"imsi\":\"001010000000001\""));
  EXPECT_THAT(json, HasSubstr("\"result\":\"failed\""));
  EXPECT_THAT(json, HasSubstr("\"seconds\":5.678"));
  EXPECT_THAT(json, HasSubstr("\"sms\":null"));
  EXPECT_THAT(json, HasSubstr("\"notes\":[\"an answer could not be read\"]"));
  EXPECT_THAT(json, HasSubstr("{\"item\":\"MASTER3\",\"result\":\"refused\",\"text\":\"refused: "
                              "+CME ERROR: 27\",\"expected\":\"+420601000003\",\"found\":\"\","
                              "\"reason\":\"+CME ERROR: 27\"}"));
  EXPECT_THAT(json, HasSubstr("{\"item\":\"MASTER1\",\"result\":\"matches\""));
  // Nothing but printable ASCII and valid UTF-8 is written.
  for (unsigned char c : json.substr(0, json.size() - 1)) EXPECT_TRUE(c >= 0x20) << int(c);
}

TEST(ProvisionReport, ReportFormatFollowsTheExtension) {
  EXPECT_EQ(ReportFormatOf("a/out.csv"), ReportFormat::kCsv);
  EXPECT_EQ(ReportFormatOf("OUT.CSV"), ReportFormat::kCsv);
  EXPECT_EQ(ReportFormatOf("out.JsonL"), ReportFormat::kJsonLines);
  // A single JSON document cannot grow row by row and stay valid.
  EXPECT_EQ(ReportFormatOf("out.json"), std::nullopt);
  // Only the last extension counts, so ".csv" before ".txt" does not help.
  EXPECT_EQ(ReportFormatOf("out.csv.txt"), std::nullopt);
  // Without a dot the name has no extension, even if it spells one.
  EXPECT_EQ(ReportFormatOf("csv"), std::nullopt);
}

TEST(ProvisionReport, TheDayFillsTheNameAndTheRowGoesToTheProgramsEnvironment) {
  EXPECT_EQ(ExpandDate("line-{date}.csv", "2026-12-14"), "line-2026-12-14.csv");
  // Each occurrence is replaced, and the day is inserted as given, without a check that it looks
  // like a date.
  EXPECT_EQ(ExpandDate("{date}/{date}.csv", "D"), "D/D.csv");
  EXPECT_EQ(ExpandDate("plain.csv", "D"), "plain.csv");
  // Today's date cannot be written into the test, so only its shape is checked; the pattern holds
  // for the years 2000 to 2099.
  EXPECT_THAT(LocalDate(std::chrono::system_clock::now()),
              ::testing::MatchesRegex("20[0-9][0-9]-[01][0-9]-[0-3][0-9]"));

  UnitRecord unit = Unit(3);
  unit.label = "A17";
  unit.outcome = UnitOutcome::kFailed;
  unit.reason = "MASTER3 refused: ERROR";
  std::map<std::string, std::string> env;
  // Collected into a map so that the checks do not depend on the order of the variables; at()
  // throws if one is absent.
  for (auto& [name, value] : RowEnvironment(Header(), unit, "/srv/line.csv")) env[name] = value;
  EXPECT_EQ(env.at("VARDOLIN_RESULT"), "failed");
  EXPECT_EQ(env.at("VARDOLIN_REASON"), "MASTER3 refused: ERROR");
  EXPECT_EQ(env.at("VARDOLIN_UNIT"), "3");
  EXPECT_EQ(env.at("VARDOLIN_LABEL"), "A17");
  EXPECT_EQ(env.at("VARDOLIN_IMEI"), "490154203237518");
  EXPECT_EQ(env.at("VARDOLIN_ICCID"), "89001010000000000018");
  EXPECT_EQ(env.at("VARDOLIN_REPORT"), "/srv/line.csv");
  std::string row = CsvRow(Header(), unit);
  // Cuts off the CR LF, because the variable holds the row without its line end. The JSON row
  // below lacks a single line feed.
  row.resize(row.size() - 2);
  EXPECT_EQ(env.at("VARDOLIN_ROW_CSV"), row);
  EXPECT_EQ(env.at("VARDOLIN_ROW_CSV_HEADER") + "\r\n", CsvHeader());
  EXPECT_EQ(env.at("VARDOLIN_ROW_JSON") + "\n", JsonLine(Header(), unit));
}

// Reads in binary so that CR LF is compared byte for byte. A file that cannot be opened gives an
// empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ProvisionReport, RowsAreAddedAsEachUnitEndsAndAReportOfThisProgramIsAddedTo) {
  TempDir dir;
  const std::string data = dir / "unit.kvt";
  { std::ofstream(data) << "\r\n"; }
  const std::string path = dir / "line.csv";
  {
    ReportFile report(path, Header(), data);
    // The path has no {date}, so the day passed in has no effect on the name.
    report.Check("D");  // nothing made yet
    EXPECT_FALSE(std::filesystem::exists(path));
    report.Open("D");
    EXPECT_EQ(ReadFile(path), CsvHeader());
    // The file is read back while the report is still open, so a row held in a buffer until the
    // destructor would fail the comparison.
    report.Append(Unit(1), "D");
    // On the disk at once, whole.
    EXPECT_EQ(ReadFile(path), CsvHeader() + CsvRow(Header(), Unit(1)));
  }
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // A new report gets the usual permissions of a created file: with a umask of 022, 0666 becomes
  // 0644.
  EXPECT_EQ(
      info.st_mode & 0777, 0666 & ~[] {
        // The umask can be read only by setting it, so it is set to 0 and put back at once.
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
      }());
  {
    // A second run adds its rows below, without a second header.
    ReportFile again(path, Header(), data);
    // The file now begins with the header of this program, which is what lets Open accept it and
    // add below.
    again.Open("D");
    again.Append(Unit(2), "D");
  }
  EXPECT_EQ(ReadFile(path), CsvHeader() + CsvRow(Header(), Unit(1)) + CsvRow(Header(), Unit(2)));

  // JSON Lines: a line per unit, no header.
  const std::string jsonl = dir / "line.jsonl";
  {
    ReportFile report(jsonl, Header(), data);
    report.Open("D");
    report.Append(Unit(1), "D");
    report.Append(Unit(2), "D");
  }
  EXPECT_EQ(ReadFile(jsonl), JsonLine(Header(), Unit(1)) + JsonLine(Header(), Unit(2)));

  // A new day, a new file.
  const std::string daily = dir / "day-{date}.csv";
  {
    ReportFile report(daily, Header(), data);
    report.Open("2026-12-14");
    report.Append(Unit(1), "2026-12-14");
    // No second Open is needed: the later day makes Append itself change to a new file, which gets
    // its own header.
    report.Append(Unit(2), "2026-12-15");
    EXPECT_EQ(report.path(), dir / "day-2026-12-15.csv");
  }
  EXPECT_EQ(ReadFile(dir / "day-2026-12-14.csv"), CsvHeader() + CsvRow(Header(), Unit(1)));
  EXPECT_EQ(ReadFile(dir / "day-2026-12-15.csv"), CsvHeader() + CsvRow(Header(), Unit(2)));
}

struct Unusable {
  const char* name;
  // Creates the obstacle in the test's folder and returns the path to report to.
  std::function<std::string(const TempDir&)> make;  // the report's name
  const char* says;
};

// Check and Open must both refuse with an Error that names the path and the cause, and a file that
// was there must keep its content.
TEST(ProvisionReport, AReportThatCannotBeWrittenIsSaidBeforeAnythingElseAndNothingIsReplaced) {
  TempDir dir;
  const std::string data = dir / "unit.kvt";
  { std::ofstream(data) << "\r\n"; }
  const Unusable cases[] = {
      {"Folder",
       [](const TempDir& d) {
         ::mkdir((d / "out.csv").c_str(), 0700);
         return d / "out.csv";
       },
       "it is a folder"},
      {"MissingFolder", [](const TempDir& d) { return d / "no/such/out.csv"; },
       "is not writable or does not exist"},
      {"TheDataFile",
       [](const TempDir& d) {
         // The data file under a report's name.
         ::symlink((d / "unit.kvt").c_str(), (d / "data.csv").c_str());
         // The link's name differs from the data file's and has a valid report extension, so
         // comparing names would not catch it.
         return d / "data.csv";
       },
       "it is the data file"},
      {"SomeoneElsesCsv",
       [](const TempDir& d) {
         std::ofstream(d / "other.csv") << "name,number\r\nAnna,112\r\n";
         return d / "other.csv";
       },
       "is not a CSV report of this version"},
      {"AnOlderReport",
       [](const TempDir& d) {
         // Begins with the same first column as a present-day header, so a partial likeness must
         // not be enough; rows added here would not fit its columns.
         std::ofstream(d / "old.csv") << "unit,port,device\r\n1,COM3,/dev/pts/3\r\n";
         return d / "old.csv";
       },
       "is not a CSV report of this version"},
      {"SomeoneElsesJson",
       [](const TempDir& d) {
         // A valid JSON object on a line of its own, which is still not enough to pass as a
         // report.
         std::ofstream(d / "other.jsonl") << "{\"a\":1}\n";
         return d / "other.jsonl";
       },
       "is not a JSON Lines report"},
      {"CutInTheMiddleOfARow",
       [](const TempDir& d) {
         // The header is right but the last row lacks its CR LF; a row added now would run on from
         // "COM" and spoil both.
         std::ofstream(d / "cut.csv") << CsvHeader() << "1,A17,COM";
         return d / "cut.csv";
       },
       "ends in the middle of a line"},
      {"APipe",
       [](const TempDir& d) {
         ::mkfifo((d / "pipe.csv").c_str(), 0600);
         // Opening a pipe for writing normally waits until a reader appears, so a report that did
         // not look at the file type could hang here.
         return d / "pipe.csv";
       },
       "it is not a regular file"},
  };
  for (const Unusable& c : cases) {
    const std::string path = c.make(dir);
    std::string before;
    // Skips the folder, the missing file and the pipe; reading the pipe would block for want of a
    // writer. Links are followed, so the linked data file is read too.
    if (std::filesystem::is_regular_file(path)) before = ReadFile(path);
    ReportFile report(path, Header(), data);
    // The first pass calls Check and the second Open, so Open has to refuse by itself and not rely
    // on an earlier Check.
    for (int open = 0; open < 2; ++open) {
      try {
        if (open) {
          report.Open("D");
        } else {
          report.Check("D");
        }
        // Reached only when neither call threw, meaning the unusable path was accepted.
        ADD_FAILURE() << c.name << ": taken";
      } catch (const Error& error) {
        EXPECT_THAT(error.what(), HasSubstr(c.says)) << c.name;
        EXPECT_THAT(error.what(), HasSubstr(path)) << c.name;
      }
    }
    // Empty for the cases that had no regular file to read, where there is nothing to compare.
    if (!before.empty()) {
      EXPECT_EQ(ReadFile(path), before) << c.name;
    }
  }
  // The data file was also reachable through the link, so it is checked once more under its own
  // name.
  EXPECT_EQ(ReadFile(data), "\r\n");
}

}  // namespace
}  // namespace vardolin::provision
