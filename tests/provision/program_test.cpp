// vardolin-provision as a technician runs it, against several kestrune-sim
// at once, some of them faulty: the report and the exit status say which
// units and entries failed, and the healthy units end as the data file says.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <random>

#include "tests/provision/program_bench.h"

namespace vardolin::provision {
namespace {

using namespace vardolin::provision::testing;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

TEST(ProvisionProgram, FaultyUnitsFailWithTheirEntriesAndTheHealthyOnesEndAsTheDataFileSays) {
  Bench bench;
  bench.AddUnit("healthy", {"--split", "--seed", "7"});
  bench.AddUnit("refuses", {"--error-on", "AT+CPBW@3"});
  bench.AddUnit("full", {"--cms-error-on", "AT+CMGW@4=322"});
  bench.AddUnit("silent", {"--silent-on", "AT+CMGW@2"});
  const int status = bench.Run({"--timeout", "10", "--report", bench.path("report.csv"), "healthy",
                                "refuses", "full", "silent"});
  EXPECT_EQ(status, 1) << bench.output();
  const std::vector<Row> rows = bench.Report();
  ASSERT_EQ(rows.size(), 4u) << bench.output();

  // The unit numbers follow the order given; every unit told who it is.
  const std::vector<std::string> names = {"healthy", "refuses", "full", "silent"};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].at("unit"), std::to_string(i + 1));
    EXPECT_EQ(rows[i].at("device"), bench.device(names[i]));
    EXPECT_EQ(rows[i].at("simulator"), bench.path("ports/" + names[i]));
    EXPECT_THAT(rows[i].at("port"), StartsWith("COM"));
    EXPECT_EQ(rows[i].at("maker"), "Kestrune");
    EXPECT_EQ(rows[i].at("imei"), "490154203237518");
    EXPECT_FALSE(rows[i].at("started").empty());
    EXPECT_FALSE(rows[i].at("seconds").empty());
    EXPECT_EQ(rows[i].at("unexpected"), "");
  }

  const std::vector<std::string> six_written(6, "written");
  EXPECT_EQ(rows[0].at("result"), "verified");
  EXPECT_EQ(rows[0].at("reason"), "");
  EXPECT_EQ(Entries(rows[0]), WrittenEntries());
  EXPECT_EQ(Slots(rows[0]), six_written);

  // The third entry write is refused: that entry alone, with the unit's
  // error; the rest is written.
  EXPECT_EQ(rows[1].at("result"), "failed");
  EXPECT_EQ(rows[1].at("reason"), "MASTER3 refused: ERROR");
  std::vector<std::string> refused = WrittenEntries();
  refused[2] = "refused: ERROR";
  EXPECT_EQ(Entries(rows[1]), refused);
  EXPECT_EQ(Slots(rows[1]), six_written);

  // The fourth message finds the storage full: refused; the two after it
  // would go to indices not their own, so they are not written: their old
  // messages were deleted, so they are erased.
  EXPECT_EQ(rows[2].at("result"), "failed");
  EXPECT_EQ(Entries(rows[2]), WrittenEntries());
  EXPECT_EQ(Slots(rows[2]),
            (std::vector<std::string>{"written", "written", "written", "refused: +CMS ERROR: 322",
                                      "erased", "erased"}));
  EXPECT_THAT(rows[2].at("reason"),
              StartsWith("slot 5 to slot 6 were not written, so that none is stored at another "
                         "slot's index; slot 4 refused: +CMS ERROR: 322"));

  // The second message gets no answer: after a silence longer than any
  // answer takes it is given up, and the slots after it are not written;
  // the one that was stored is read back.
  EXPECT_EQ(rows[3].at("result"), "failed");
  EXPECT_THAT(rows[3].at("reason"), StartsWith("slot 3 to slot 6 were not written"));
  EXPECT_EQ(Entries(rows[3]), WrittenEntries());
  EXPECT_EQ(Slots(rows[3]), (std::vector<std::string>{"written", "no answer", "erased", "erased",
                                                      "erased", "erased"}));

  // The healthy unit's SIM is what the data file says; the refusing one
  // lacks only the refused entry.
  EXPECT_EQ(PhonebookOf(bench.Sim("healthy")), ExpectedPhonebook());
  EXPECT_EQ(MessagesAt1To6(bench.Sim("healthy")), ExpectedMessages());
  std::vector<PhonebookEntry> without_master3 = ExpectedPhonebook();
  without_master3.erase(without_master3.begin() + 2);
  EXPECT_EQ(PhonebookOf(bench.Sim("refuses")), without_master3);
  EXPECT_EQ(MessagesAt1To6(bench.Sim("refuses")), ExpectedMessages());
  EXPECT_EQ(PhonebookOf(bench.Sim("silent")), ExpectedPhonebook());

  // Not a terminal: plain lines, and the count at the end with the units
  // that failed named.
  EXPECT_THAT(bench.output(), HasSubstr("4 units: 1 verified, 3 failed, 0 interrupted.\n"
                                        "FAIL unit 2 COM"));
  EXPECT_THAT(bench.output(), HasSubstr("FAIL unit 4 COM"));
  EXPECT_THAT(bench.output(), Not(HasSubstr("\x1b[")));
}

// A unit that goes on talking (its own signal lines) but stops answering:
// nothing is given up as lost while the line is busy, and the unit fails
// after its time limit, naming what it waits for.
TEST(ProvisionProgram, AUnitThatTalksButNeverAnswersFailsAfterItsTimeLimit) {
  Bench bench;
  bench.AddUnit("chatty", {"--silent-on", "AT+CPBW@2", "--csq-every", "1"});
  const int status = bench.Run({"--timeout", "3", "--report", bench.path("report.csv"), "chatty"});
  EXPECT_EQ(status, 1) << bench.output();
  const std::vector<Row> rows = bench.Report();
  ASSERT_EQ(rows.size(), 1u) << bench.output();
  EXPECT_EQ(rows[0].at("result"), "failed");
  EXPECT_EQ(rows[0].at("reason"), "no answer for 3 s to \"AT+CPBW=,+420601000002,,\"MASTER2\"\"");
}

// ---- 1. Bad input, refused before anything is touched -----------------------------------

struct CannotStart {
  const char* name;
  std::optional<std::string> data;  // the data file's bytes; nothing: the good one
  std::vector<std::string> args;    // before the ports
  std::vector<std::string> says;    // parts of the message
};

std::string RandomBytes(std::size_t size) {
  std::mt19937 random(4096);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

std::string WithLine(int line, const std::string& value) {
  std::vector<std::string> lines = kDataLines;
  lines[static_cast<std::size_t>(line - 1)] = value;
  return DataFileBytes(lines);
}

TEST(ProvisionProgram, BadInputEndsWithStatus2AndTouchesNoUnit) {
  Bench bench;
  bench.AddUnit("unit");
  bench.AddUnit("other", {"--split", "--seed", "3"});
  ASSERT_EQ(::mkdir(bench.path("folder.csv").c_str(), 0700), 0);
  { std::ofstream(bench.path("theirs.csv")) << "name,number\r\nAnna,112\r\n"; }
  std::string cr_only = DataFileBytes();
  for (std::size_t at; (at = cr_only.find("\r\n")) != std::string::npos;) cr_only.erase(at + 1, 1);
  const CannotStart cases[] = {
      {"UnknownOption", std::nullopt, {"--force"}, {"unknown option '--force'"}},
      {"UnknownPort", std::nullopt, {"COM999"}, {"No port 'COM999'"}},
      {"NoDataFile", std::nullopt, {"--data", bench.path("missing.kvt")}, {"missing.kvt"}},
      {"EmptyDataFile", std::string(), {}, {"the file is empty"}},
      {"OneEmptyLine", "\r\n", {}, {"is not what the window saves", "the file ends after line 1"}},
      {"TwoLines", "112\r\n999\r\n", {}, {"the file ends after line 2"}},
      {"CarriageReturnsAlone", cr_only, {}, {"line 1 ends in a carriage return alone"}},
      {"RandomBytes", RandomBytes(4096), {}, {"is not what the window saves", "line "}},
      {"ThirtyLines", DataFileBytes() + "\r\n", {}, {"the file goes on after line 29"}},
      {"NumberWithBlanks",
       WithLine(1, "+420 601 000 001"),
       {},
       {"MASTER1 (line 1): \"+420 601 000 001\" would be written as \"+420\"", "--accept-cleaned"}},
      {"SeventeenDigits",
       WithLine(9, "12345678901234567"),
       {},
       {"TEST1 (line 9): \"12345678901234567\" would be written as \"1234567890123\""}},
      {"AccentedText",
       WithLine(20, " Výtah 1 stojí"),
       {},
       {"SMSText2 (line 20): \" Výtah 1 stojí\" would be written as \" V\""}},
      {"ReportIsAFolder", std::nullopt, {"--report", bench.path("folder.csv")}, {"it is a folder"}},
      {"ReportIsTheDataFile",
       std::nullopt,
       {"--report", bench.path("unit.kvt.csv")},
       {"it is the data file"}},
      {"ReportOfSomeoneElse",
       std::nullopt,
       {"--report", bench.path("theirs.csv")},
       {"is not a CSV report of this version"}},
      {"ReportFolderMissing",
       std::nullopt,
       {"--report", bench.path("no/such/report.csv")},
       {"its folder", "is not writable or does not exist"}},
      {"ReportInOnePiece", std::nullopt, {"--report", bench.path("r.json")}, {"JSON Lines"}},
  };
  ASSERT_EQ(::symlink(bench.path("unit.kvt").c_str(), bench.path("unit.kvt.csv").c_str()), 0);
  for (const CannotStart& c : cases) {
    bench.WriteData(c.data.value_or(DataFileBytes()));
    std::vector<std::string> args = c.args;
    const bool own_data = !args.empty() && args[0] == "--data";
    args.push_back("unit");
    args.push_back("other");
    EXPECT_EQ(bench.Run(args, !own_data), 2) << c.name << ": " << bench.output();
    for (const std::string& part : c.says) {
      EXPECT_THAT(bench.output(), HasSubstr(part)) << c.name;
    }
  }
  EXPECT_EQ(ReadFile(bench.path("theirs.csv")), "name,number\r\nAnna,112\r\n");
  EXPECT_FALSE(std::filesystem::exists(bench.path("r.json")));
  ExpectNeverTouched(bench.device("unit"));
  ExpectNeverTouched(bench.device("other"));
}

TEST(ProvisionProgram, CleanedValuesAreWrittenOnlyWhenAcceptedAndTheReportSaysSo) {
  Bench bench;
  bench.WriteData(WithLine(20, "Lift 1 stuck"));  // no leading blank: the filter puts one
  bench.AddUnit("unit");
  EXPECT_EQ(bench.Run({"--accept-cleaned", "--report", bench.path("report.csv"), "unit"}), 0)
      << bench.output();
  const std::vector<Row> rows = bench.Report();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("cleaned"), "SMSText2 \"Lift 1 stuck\" as \" Lift 1 stuck\"");
  EXPECT_EQ(rows[0].at("result"), "verified");
  EXPECT_EQ(MessagesAt1To6(bench.Sim("unit")), ExpectedMessages());
}

TEST(ProvisionProgram, ADryRunShowsWhatEachUnitWouldReceiveAndTouchesNothing) {
  Bench bench;
  bench.AddUnit("unit1");
  bench.AddUnit("unit2");
  EXPECT_EQ(
      bench.Run({"--dry-run", "--report", bench.path("report.csv"), "unit1=A17", "unit2=B02"}), 0)
      << bench.output();
  const std::string& out = bench.output();
  EXPECT_THAT(out, HasSubstr("Dry run: nothing is opened, sent or written."));
  EXPECT_THAT(out, HasSubstr("Save PBook: the SIM phonebook emptied (\"AT^SPBD=SM\"), then\n"
                             "    MASTER1  +420601000001\n"));
  EXPECT_THAT(out, HasSubstr("    MASTER4  (empty: \"AT\" only)\n"));
  EXPECT_THAT(out, HasSubstr("    CRED     *100#\n"));
  EXPECT_THAT(out, HasSubstr("    slot 2 (Lift1)        +420603000002  \" Lift 1 stuck\"\n"));
  EXPECT_THAT(out, HasSubstr("unit 1  COM"));
  EXPECT_THAT(out, HasSubstr("(" + bench.device("unit1") + ")  label A17"));
  EXPECT_THAT(out, HasSubstr("Report: " + bench.path("report.csv") + " (a new file)"));
  EXPECT_FALSE(std::filesystem::exists(bench.path("report.csv")));
  ExpectNeverTouched(bench.device("unit1"));
  ExpectNeverTouched(bench.device("unit2"));
}

// ---- 2. Recovery and stopping -------------------------------------------------------------

// A unit left at the SMS text prompt takes every command for text until
// ESC ends it; each unit gets ESC before its handshake, whatever its line.
TEST(ProvisionProgram, AUnitLeftAtTheSmsPromptIsRecoveredBeforeItsHandshake) {
  Bench bench;
  bench.AddUnit("prompt", {"--start-at-prompt"});
  bench.AddUnit("prompt-split",
                {"--start-at-prompt", "--split", "--seed", "11", "--latency", "30"});
  bench.AddUnit("plain", {"--garbage", "--seed", "5"});
  EXPECT_EQ(bench.Run({"--report", bench.path("report.jsonl"), "prompt", "prompt-split", "plain"}),
            0)
      << bench.output();
  const std::vector<std::string> lines = JsonLines(ReadFile(bench.path("report.jsonl")));
  ASSERT_EQ(lines.size(), 3u);
  int at_prompt = 0;
  for (const std::string& line : lines) {
    EXPECT_THAT(line, HasSubstr("\"result\":\"verified\"")) << line;
    if (line.find("was at the SMS text prompt") != std::string::npos) ++at_prompt;
  }
  EXPECT_EQ(at_prompt, 2);
  for (const char* unit : {"prompt", "prompt-split", "plain"}) {
    EXPECT_EQ(PhonebookOf(bench.Sim(unit)), ExpectedPhonebook()) << unit;
    EXPECT_EQ(MessagesAt1To6(bench.Sim(unit)), ExpectedMessages()) << unit;
    ExpectIdle(bench.device(unit));
  }
}

// The row of each unit is on the disk once the unit has ended: a run that
// is killed keeps them, and the next run adds its rows to the same report.
TEST(ProvisionProgram, EachRowIsOnTheDiskWhenItsUnitEndsAndSurvivesAKill) {
  for (const std::string name : {"report.csv", "report.jsonl"}) {
    SCOPED_TRACE(name);
    Bench bench;
    bench.AddUnit("fast");
    // These two never end on their own: their message deletions are never
    // answered, and the time limit is an hour.
    bench.AddUnit("stuck1", {"--silent-on", "AT+CMGD"});
    bench.AddUnit("stuck2", {"--silent-on", "AT+CMGD", "--split", "--seed", "2"});
    const std::string report = bench.path(name);
    Child& program =
        bench.Start({"--timeout", "3600", "--report", report, "fast", "stuck1", "stuck2"});
    // The fast unit's row, complete, while the others still run.
    const bool csv = name == "report.csv";
    auto rows = [&] {
      const std::string text = ReadFile(report);
      return csv ? CsvRows(text).size() : JsonLines(text).size();
    };
    ASSERT_TRUE(WaitUntil([&] { return rows() >= 1; }, std::chrono::seconds(120)))
        << program.AllOutput(std::chrono::milliseconds(10));
    ::kill(program.pid(), SIGKILL);
    EXPECT_EQ(program.Wait(), 128 + SIGKILL);
    const std::string text = ReadFile(report);
    if (csv) {
      const std::vector<Row> kept = CsvRows(text);
      ASSERT_EQ(kept.size(), 1u) << text;
      EXPECT_EQ(kept[0].at("unit"), "1");
      EXPECT_EQ(kept[0].at("result"), "verified");
      EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    } else {
      const std::vector<std::string> kept = JsonLines(text);
      ASSERT_EQ(kept.size(), 1u) << text;
      EXPECT_THAT(kept[0], StartsWith("{\"program\":\"vardolin-provision\","));
      EXPECT_THAT(kept[0], HasSubstr("\"unit\":1,"));
      EXPECT_EQ(kept[0].back(), '}');
    }
    // The next run adds to it; the header stays the one at the top.
    EXPECT_EQ(bench.Run({"--report", report, "fast"}), 0) << bench.output();
    if (csv) {
      EXPECT_EQ(CsvRows(ReadFile(report)).size(), 2u);
      EXPECT_EQ(ReadFile(report).rfind("unit,label,", 0), 0u);
      EXPECT_EQ(ReadFile(report).find("unit,label,", 1), std::string::npos);
    } else {
      EXPECT_EQ(JsonLines(ReadFile(report)).size(), 2u);
    }
  }
}

// The first Ctrl+C lets the unit finish the sequence it is in, so that no
// SIM is left half-written, starts nothing new, and reads what the SIM of
// each stopped unit holds.
TEST(ProvisionProgram, TheFirstCtrlCLetsEachUnitFinishItsSequenceAndReadsWhatItsSimHolds) {
  Bench bench;
  SimCard old_messages;
  old_messages.messages[0] =
      Message{"+420600", " Old credit", unitsim::MessageStatus::kStoredUnsent, ""};
  bench.AddUnit("slow", {"--line-rate"}, old_messages);
  bench.AddUnit("mute", {"--silent-on", "AT+CGMI"});
  bench.AddUnit("later");
  // A time limit shorter than the two losses of "AT+CGMI" (the second comes
  // eight whole ticks after it went out), so that the limit ends the mute
  // unit while it still waits for its maker.
  Child& program = bench.Start({"--jobs", "2", "--timeout", "6", "--report",
                                bench.path("report.csv"), "slow", "mute", "later"});
  // Signalled once the slow unit writes its phonebook and the mute one has
  // asked for its maker (the program shows a step once its command is out).
  const std::string slow_step = bench.device("slow") + "): step 3 of 4, Save PBook";
  const std::string mute_step = bench.device("mute") + "): step 2 of 4, identity";
  std::string output;
  ASSERT_TRUE(WaitUntil(
      [&] {
        output = program.AllOutput(std::chrono::milliseconds(50));
        return output.find(slow_step) != std::string::npos &&
               output.find(mute_step) != std::string::npos;
      },
      std::chrono::seconds(60)))
      << output;
  ::kill(program.pid(), SIGINT);
  output = program.AllOutput(kRunDeadline);
  EXPECT_EQ(program.Wait(), 1) << output;
  EXPECT_THAT(output, HasSubstr("Stopping (Ctrl+C): each unit finishes the sequence it is in"));

  const std::vector<Row> rows = bench.Report();
  ASSERT_EQ(rows.size(), 3u) << output;
  // The slow unit's phonebook is written whole and checked; its messages
  // were not reached, and its row says what the SIM holds there.
  EXPECT_EQ(rows[0].at("result"), "interrupted");
  EXPECT_EQ(rows[0].at("reason"), "stopped (Ctrl+C) before Save SMSs");
  EXPECT_EQ(Entries(rows[0]), WrittenEntries());
  EXPECT_EQ(
      Slots(rows[0]),
      (std::vector<std::string>{
          "not reached: the SIM holds +420600 \" Old credit\"",
          "not reached: the SIM holds nothing there", "not reached: the SIM holds nothing there",
          "not reached: the SIM holds nothing there", "not reached: the SIM holds nothing there",
          "not reached: the SIM holds nothing there"}));
  EXPECT_EQ(PhonebookOf(bench.Sim("slow")), ExpectedPhonebook());
  // The mute unit stops once its time limit has passed.
  EXPECT_EQ(rows[1].at("result"), "interrupted");
  EXPECT_EQ(rows[1].at("reason"),
            "stopped (Ctrl+C) with \"AT+CGMI\" unanswered after 6 s during identity");
  EXPECT_EQ(Entries(rows[1]), std::vector<std::string>(17, "not reached"));
  // The third never started.
  EXPECT_EQ(rows[2].at("result"), "interrupted");
  EXPECT_EQ(rows[2].at("reason"), "stopped (Ctrl+C) before it started");
  EXPECT_EQ(rows[2].at("maker"), "");
  EXPECT_THAT(output, HasSubstr("STOP unit 3 COM"));

  ExpectIdle(bench.device("slow"));
  // Nothing reached the third unit.
  ExpectNeverTouched(bench.device("later"));
}

// A second Ctrl+C does not wait for a unit that does not answer, nor for a
// sequence to end: the ports are closed at once and the units cut off are
// named.
TEST(ProvisionProgram, ASecondCtrlCStopsAtOnceAndNamesTheUnitsCutOff) {
  Bench bench;
  // Silent on every question of the identity after the maker: each is given
  // up only after two losses, so the unit stays in its identity for long.
  bench.AddUnit("mute", {"--silent-on", "AT+CGMM", "--silent-on", "AT+CGSN", "--silent-on",
                         "AT+CCID", "--silent-on", "AT^SCID", "--silent-on", "AT+CIMI"});
  bench.AddUnit("slow", {"--line-rate", "--latency", "200"});
  // A time limit of an hour: an end within the test's deadline is not the
  // time limit's.
  Child& program =
      bench.Start({"--timeout", "3600", "--report", bench.path("report.csv"), "mute", "slow"});
  std::string output;
  ASSERT_TRUE(WaitUntil(
      [&] {
        output = program.AllOutput(std::chrono::milliseconds(50));
        return output.find(bench.device("slow") + "): step 3 of 4, Save PBook") !=
                   std::string::npos &&
               output.find(bench.device("mute") + "): step 2 of 4, identity") != std::string::npos;
      },
      std::chrono::seconds(60)))
      << output;
  ::kill(program.pid(), SIGINT);
  output = WaitForOutput(program, "Stopping (Ctrl+C)");
  ::kill(program.pid(), SIGINT);
  output += program.AllOutput(kRunDeadline);
  EXPECT_EQ(program.Wait(), 1) << output;
  EXPECT_THAT(output, HasSubstr("Stopping at once (a second Ctrl+C): 2 units cut off: COM"));
  EXPECT_THAT(output, HasSubstr("(" + bench.device("mute") + ")"));
  const std::vector<Row> rows = bench.Report();
  ASSERT_EQ(rows.size(), 2u) << output;
  EXPECT_EQ(rows[0].at("result"), "interrupted");
  EXPECT_EQ(rows[0].at("reason"), "cut off (a second Ctrl+C) during identity");
  EXPECT_EQ(rows[1].at("result"), "interrupted");
  EXPECT_THAT(rows[1].at("reason"),
              StartsWith("cut off (a second Ctrl+C) during Save PBook (step "));
  EXPECT_THAT(rows[1].at("reason"), HasSubstr("the SIM may be left part-written"));
  EXPECT_EQ(Slots(rows[1]), std::vector<std::string>(6, "not reached"));
}

// ---- 3. Verify means equal ----------------------------------------------------------------

TEST(ProvisionProgram, VerifyOnlyReportsEverythingTheDataFileDoesNotHold) {
  SimCard right = AsTheDataFileSays();
  SimCard wrong = right;
  wrong.phonebook[10]->number = "+420609999999";
  wrong.phonebook[40] = PhonebookEntry{"+420608888888", "MASTER5"};
  wrong.messages[2]->text = " Lift 2 ok";
  SimCard extra = right;
  extra.phonebook[30] = PhonebookEntry{"+420601000009", "MASTER9"};
  extra.phonebook[31] = PhonebookEntry{"+15550000", "Dad"};
  extra.phonebook[149] = PhonebookEntry{"+420601000001", "MASTER1"};  // location 150
  extra.messages[8] = Message{"+420777", " Hello", unitsim::MessageStatus::kReceivedRead, ""};
  // Slot 2's message at index 7, and nothing at its own index.
  SimCard moved = right;
  moved.messages[6] = moved.messages[1];
  moved.messages[1].reset();
  Bench bench;
  bench.AddUnit("a-right", {"--phonebook-size", "250"}, right);
  bench.AddUnit("b-wrong", {}, wrong);
  bench.AddUnit("c-extra", {"--phonebook-size", "250"}, extra);
  bench.AddUnit("d-moved", {}, moved);
  // Refuses the phonebook read: nothing of it can be compared, and the link
  // it leaves busy is freed for the SMS list.
  bench.AddUnit("e-refuses", {"--error-on", "AT+CPBR=1"}, right);
  const std::map<std::string, std::string> before = {{"a-right", unitsim::FormatSimFile(right)},
                                                     {"b-wrong", unitsim::FormatSimFile(wrong)},
                                                     {"c-extra", unitsim::FormatSimFile(extra)},
                                                     {"d-moved", unitsim::FormatSimFile(moved)},
                                                     {"e-refuses", unitsim::FormatSimFile(right)}};

  EXPECT_EQ(bench.Run({"--verify-only", "--jobs", "1", "--report", bench.path("report.csv"),
                       "--all-simulators"}),
            1)
      << bench.output();
  const std::vector<Row> rows = bench.Report();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].at("simulator"), bench.path("ports/a-right"));
  EXPECT_EQ(rows[0].at("result"), "verified");
  EXPECT_EQ(rows[0].at("mode"), "verify-only");
  EXPECT_EQ(Entries(rows[0]), WrittenEntries("matches"));
  EXPECT_EQ(Slots(rows[0]), std::vector<std::string>(6, "matches"));

  EXPECT_EQ(rows[1].at("result"), "failed");
  std::vector<std::string> entries = WrittenEntries("matches");
  entries[0] = "differs: the SIM holds \"+420609999999\"";
  entries[4] = "unexpected: the SIM holds \"+420608888888\"";
  EXPECT_EQ(Entries(rows[1]), entries);
  EXPECT_EQ(Slots(rows[1]),
            (std::vector<std::string>{"matches", "matches",
                                      "differs: the SIM holds +420603000003 \" Lift 2 ok\"",
                                      "matches", "matches", "matches"}));

  // Every entry and message the data file does not hold fails the unit.
  EXPECT_EQ(rows[2].at("result"), "failed");
  EXPECT_EQ(Entries(rows[2]), WrittenEntries("matches"));
  EXPECT_EQ(Slots(rows[2]), std::vector<std::string>(6, "matches"));
  EXPECT_EQ(rows[2].at("unexpected"),
            "location 31 unexpected: the SIM holds MASTER9 \"+420601000009\"; "
            "location 32 unexpected: the SIM holds Dad \"+15550000\"; "
            "location 150 unexpected: the SIM holds MASTER1 \"+420601000001\" (beyond location "
            "100); message 9 unexpected: the SIM holds +420777 \" Hello\"");
  EXPECT_THAT(rows[2].at("reason"), StartsWith("location 31 unexpected"));

  EXPECT_EQ(rows[3].at("result"), "failed");
  EXPECT_EQ(Slots(rows[3])[1], "moved: index 7 instead of 2; the next Load SMSs shows it there");
  EXPECT_EQ(rows[3].at("unexpected"), "");

  EXPECT_EQ(rows[4].at("result"), "failed");
  EXPECT_THAT(rows[4].at("reason"),
              StartsWith("the unit refused \"AT+CPBR=1,100\" (ERROR): nothing could be compared"));
  EXPECT_EQ(Entries(rows[4]), WrittenEntries("not verified"));
  EXPECT_EQ(Slots(rows[4]), std::vector<std::string>(6, "matches"));

  // Nothing was written: the SIMs are as they were.
  for (const auto& [unit, text] : before) {
    EXPECT_EQ(unitsim::FormatSimFile(bench.Sim(unit)), text) << unit;
  }
  // One at a time: the second unit started after the first had ended.
  EXPECT_LE(rows[0].at("ended"), rows[1].at("started"));
}

// The write's own check looks at the whole SIM too: an old message that a
// deletion said it removed, an entry that survived the purge beyond
// location 100. A deletion refused because the index was free is none.
TEST(ProvisionProgram, TheWritesOwnCheckReportsWhatElseTheSimHolds) {
  SimCard stale;
  stale.messages[1] =
      Message{"+420600", " Old Lift1 text", unitsim::MessageStatus::kStoredUnsent, ""};
  SimCard old_entries;
  old_entries.phonebook[0] = PhonebookEntry{"999", "MASTER1"};
  old_entries.phonebook[159] = PhonebookEntry{"+420601000007", "MASTER7"};  // location 160
  Bench bench;
  bench.AddUnit("stale", {"--ignore-on", "AT+CMGD=2"}, stale);
  bench.AddUnit("kept", {"--phonebook-size", "250", "--ignore-on", "AT^SPBD"}, old_entries);
  bench.AddUnit("free", {"--cms-error-on", "AT+CMGD=4=321", "--phonebook-size", "250"});
  EXPECT_EQ(bench.Run({"--report", bench.path("report.csv"), "stale", "kept", "free"}), 1)
      << bench.output();
  const std::vector<Row> rows = bench.Report();
  ASSERT_EQ(rows.size(), 3u);
  // Slot 2's text went to index 3, beside the old message still at 2.
  EXPECT_EQ(rows[0].at("result"), "failed");
  EXPECT_EQ(Slots(rows[0])[1], "moved: index 3 instead of 2; the next Load SMSs shows it there");
  EXPECT_EQ(rows[0].at("unexpected"),
            "message 2 unexpected: the SIM holds +420600 \" Old Lift1 text\"");
  // The purge did nothing: the old MASTER1 stands beside the new one, and
  // the old entry beyond location 100, which the window's read never sees.
  EXPECT_EQ(rows[1].at("result"), "failed");
  EXPECT_EQ(Entries(rows[1])[0], "differs: the SIM holds \"999\", \"+420601000001\"");
  EXPECT_EQ(rows[1].at("unexpected"),
            "location 160 unexpected: the SIM holds MASTER7 \"+420601000007\" (beyond location "
            "100)");
  // Message 4 was free, and the module said so: the unit is as the data
  // file says.
  EXPECT_EQ(rows[2].at("result"), "verified") << rows[2].at("reason");
  EXPECT_EQ(Slots(rows[2]), std::vector<std::string>(6, "written"));
}

// ---- 4. Traceability ----------------------------------------------------------------------

std::string Sha256Of(const std::string& path) {
  const std::string command = "sha256sum '" + path + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {};
  char buffer[128] = {};
  const std::size_t got = std::fread(buffer, 1, 64, pipe);
  ::pclose(pipe);
  return std::string(buffer, got);
}

TEST(ProvisionProgram, EachRowTiesToItsUnitItsSimAndItsDataFile) {
  Bench bench;
  bench.AddUnit("unit1", {"--iccid", "8942001234567890123", "--imsi", "230019876543210"});
  // A module that does not tell its SIM's identity is reported, not failed.
  bench.AddUnit("unit2",
                {"--error-on", "AT+CCID", "--error-on", "AT^SCID", "--cme-error-on", "AT+CIMI=10"});
  // Some modules know the ICCID only by their maker's command.
  bench.AddUnit("unit3", {"--error-on", "AT+CCID", "--iccid", "8942009999999999990"});
  EXPECT_EQ(bench.Run({"--expect-maker", "kestrune", "--report", bench.path("report.csv"),
                       "unit1=A17", "unit2=B02", "unit3"}),
            0)
      << bench.output();
  const std::vector<Row> rows = bench.Report();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].at("label"), "A17");
  EXPECT_EQ(rows[0].at("maker"), "Kestrune");
  EXPECT_EQ(rows[0].at("model"), "KS-100 unit simulator");
  EXPECT_EQ(rows[0].at("imei"), "490154203237518");
  EXPECT_EQ(rows[0].at("iccid"), "8942001234567890123");
  EXPECT_EQ(rows[0].at("imsi"), "230019876543210");
  EXPECT_EQ(rows[0].at("data_file"), bench.path("unit.kvt"));
  EXPECT_EQ(rows[0].at("data_sha256"), Sha256Of(bench.path("unit.kvt")));
  EXPECT_THAT(rows[0].at("version"), ::testing::MatchesRegex("[0-9]+\\.[0-9]+\\.[0-9]+"));
  EXPECT_EQ(rows[0].at("mode"), "write");
  EXPECT_EQ(rows[1].at("label"), "B02");
  EXPECT_EQ(rows[1].at("result"), "verified");
  EXPECT_EQ(rows[1].at("iccid"), "");
  EXPECT_EQ(rows[1].at("imsi"), "");
  EXPECT_EQ(rows[2].at("label"), "");
  EXPECT_EQ(rows[2].at("iccid"), "8942009999999999990");
}

TEST(ProvisionProgram, ADeviceThatIsNotSuchAUnitIsRefusedBeforeAnythingIsWritten) {
  Bench bench;
  SimCard card = AsTheDataFileSays();
  card.phonebook[50] = PhonebookEntry{"+999", "Router"};
  bench.AddUnit("router", {"--maker", "ACME LTE Router"}, card);
  bench.AddUnit("unit");
  const std::string before = unitsim::FormatSimFile(bench.Sim("router"));
  EXPECT_EQ(bench.Run({"--expect-maker", "Kestrune", "--report", bench.path("report.csv"), "router",
                       "unit"}),
            1)
      << bench.output();
  const std::vector<Row> rows = bench.Report();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("result"), "failed");
  EXPECT_EQ(rows[0].at("reason"),
            "not set up: a \"ACME LTE Router\" device, not \"Kestrune\" (--expect-maker); "
            "nothing was written");
  EXPECT_EQ(rows[0].at("maker"), "ACME LTE Router");
  EXPECT_EQ(Entries(rows[0]), std::vector<std::string>(17, "not reached"));
  EXPECT_EQ(unitsim::FormatSimFile(bench.Sim("router")), before);
  EXPECT_EQ(rows[1].at("result"), "verified");
}

TEST(ProvisionProgram, OnlySmsLeavesThePhonebookAloneAndItsPartEmpty) {
  SimCard card;
  card.phonebook[0] = PhonebookEntry{"999", "MASTER1"};
  Bench bench;
  // A module that does not tell its serial number is still set up.
  bench.AddUnit("unit", {"--line-rate", "--error-on", "AT+CGSN"}, card);
  EXPECT_EQ(bench.Run({"--only", "sms", "--report", bench.path("report.jsonl"), "unit"}), 0)
      << bench.output();
  const std::vector<std::string> lines = JsonLines(ReadFile(bench.path("report.jsonl")));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], HasSubstr("\"mode\":\"write sms\""));
  EXPECT_THAT(lines[0], HasSubstr("\"phonebook\":null"));
  EXPECT_THAT(lines[0], HasSubstr("\"result\":\"verified\""));
  EXPECT_THAT(lines[0], HasSubstr("\"maker\":\"Kestrune\""));
  EXPECT_THAT(lines[0], HasSubstr("\"imei\":\"\""));
  EXPECT_THAT(lines[0], HasSubstr("the module did not answer \\\"AT+CGSN\\\": ERROR"));
  EXPECT_EQ(PhonebookOf(bench.Sim("unit")), (std::vector<PhonebookEntry>{{"999", "MASTER1"}}));
  EXPECT_EQ(MessagesAt1To6(bench.Sim("unit")), ExpectedMessages());
}

TEST(ProvisionProgram, AUnitPulledInTheMiddleFailsAndTheOthersGoOn) {
  Bench bench;
  bench.AddUnit("pulled", {"--line-rate"});
  bench.AddUnit("stays", {"--line-rate"});
  Child& program = bench.Start({"--report", bench.path("report.csv"), "pulled", "stays"});
  const std::string pulled_step = bench.device("pulled") + "): step 3 of 4, Save PBook";
  const std::string output = WaitForOutput(program, pulled_step, std::chrono::seconds(60));
  ASSERT_THAT(output, HasSubstr(pulled_step));
  bench.StopUnit("pulled");
  const std::string rest = program.AllOutput(kRunDeadline);
  EXPECT_EQ(program.Wait(), 1) << output << rest;
  const std::vector<Row> rows = bench.Report();
  ASSERT_EQ(rows.size(), 2u) << output << rest;
  EXPECT_EQ(rows[0].at("result"), "failed");
  EXPECT_THAT(rows[0].at("reason"), StartsWith("the connection to the unit was lost: COM"));
  EXPECT_THAT(rows[0].at("reason"), HasSubstr("(" + bench.device("pulled") + ") went away"));
  EXPECT_EQ(Slots(rows[0]), std::vector<std::string>(6, "not reached"));
  EXPECT_EQ(rows[1].at("result"), "verified");
  EXPECT_EQ(PhonebookOf(bench.Sim("stays")), ExpectedPhonebook());
}

}  // namespace
}  // namespace vardolin::provision
