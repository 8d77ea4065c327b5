// vardolin-provision as a technician runs it, against several kestrune-sim
// at once, some of them faulty: the report and the exit status say which
// units and entries failed, and the healthy units end as the data file says.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <map>
#include <sstream>

#include "tests/unitsim/sim_process.h"
#include "unitsim/sim_file.h"

namespace vardolin::provision {
namespace {

using namespace vardolin::unitsim::testing;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using unitsim::Message;
using unitsim::PhonebookEntry;
using unitsim::SimCard;

// Generous: a sanitizer build on a busy machine is several times slower.
// A passing run never waits for them.
constexpr auto kRunDeadline = std::chrono::seconds(180);

// The data file every case writes: three MASTER numbers, two TEST numbers,
// the credit code and six messages.
const std::vector<std::string> kDataLines = {
    "+420601000001", "+420601000002", "+420601000003", "", "", "", "", "",
    "112", "+420602000002", "", "", "", "", "", "",
    "+420603000001", "Credit check", "+420603000002", "Lift 1 stuck", "+420603000003",
    "Lift 2 stuck", "+420603000004", "Input 1", "+420603000005", "Input 2",
    "+420603000006", "Input 3", "*100#"};

// The phonebook and messages a unit holds once it has received the data
// file: each entry at the next free location, each message at its slot
// with the leading blank the filter gives it.
std::vector<PhonebookEntry> ExpectedPhonebook() {
  return {{"+420601000001", "MASTER1"}, {"+420601000002", "MASTER2"},
          {"+420601000003", "MASTER3"}, {"112", "TEST1"},
          {"+420602000002", "TEST2"},   {"*100#", "CRED"}};
}
std::vector<std::pair<std::string, std::string>> ExpectedMessages() {
  return {{"+420603000001", " Credit check"}, {"+420603000002", " Lift 1 stuck"},
          {"+420603000003", " Lift 2 stuck"}, {"+420603000004", " Input 1"},
          {"+420603000005", " Input 2"},      {"+420603000006", " Input 3"}};
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// RFC 4180 rows: quoted cells may hold commas, doubled quotes and line ends.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows(1);
  std::string cell;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(std::exchange(cell, {}));
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      rows.back().push_back(std::exchange(cell, {}));
      rows.emplace_back();
      ++i;
    } else {
      cell += c;
    }
  }
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

using Row = std::map<std::string, std::string>;

// The simulators of a case, the data file, the program's run and its report.
class Bench {
 public:
  Bench() {
    std::ofstream data(dir_ / "unit.kvt", std::ios::binary);
    for (const std::string& line : kDataLines) data << line << "\r\n";
  }

  // A unit published as `name`, starting with `card`, with further
  // kestrune-sim options (faults).
  void AddUnit(const std::string& name, std::vector<std::string> faults = {},
               const SimCard& card = {}) {
    unitsim::SaveSimFile(dir_ / (name + ".sim"), card);
    std::vector<std::string> args = {"--publish-dir", dir_ / "ports", "--port-name", name,
                                     "--sim", dir_ / (name + ".sim"),
                                     "--dump-state", dir_ / (name + ".state")};
    args.insert(args.end(), faults.begin(), faults.end());
    units_.push_back(std::make_unique<SimProcess>(args));
    ASSERT_FALSE(units_.back()->device().empty()) << "kestrune-sim did not start";
    devices_[name] = units_.back()->device();
  }

  // Starts the program with the data file and the simulators' folder.
  Child& Start(std::vector<std::string> args) {
    std::vector<std::string> command = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1",
                                        VARDOLIN_PROVISION_PATH,
                                        "--data", dir_ / "unit.kvt",
                                        "--simulator-folder", dir_ / "ports"};
    command.insert(command.end(), args.begin(), args.end());
    program_ = std::make_unique<Child>(command);
    return *program_;
  }

  // Runs the program to its end; its exit status.
  int Run(std::vector<std::string> args) {
    Child& program = Start(std::move(args));
    output_ = program.AllOutput(kRunDeadline);
    return program.Wait(std::chrono::duration_cast<std::chrono::milliseconds>(kRunDeadline));
  }

  std::vector<Row> Report(const std::string& name = "report.csv") const {
    const auto rows = ParseCsv(ReadFile(dir_ / name));
    std::vector<Row> out;
    for (std::size_t r = 1; r < rows.size(); ++r) {
      Row row;
      for (std::size_t c = 0; c < rows[0].size() && c < rows[r].size(); ++c) {
        row[rows[0][c]] = rows[r][c];
      }
      EXPECT_EQ(rows[r].size(), rows[0].size()) << "row " << r;
      out.push_back(std::move(row));
    }
    return out;
  }

  // What the unit's SIM holds now.
  SimCard Sim(const std::string& name) const {
    const std::optional<SimCard> card = unitsim::LoadSimFile(dir_ / (name + ".state"));
    EXPECT_TRUE(card.has_value()) << name;
    return card.value_or(SimCard{});
  }

  // The unit goes away as an unplugged one does: its simulator is killed.
  void StopUnit(const std::string& name) {
    for (auto& unit : units_) {
      if (unit && unit->device() == devices_[name]) unit->Stop(SIGKILL);
    }
  }

  std::string path(const std::string& name) const { return dir_ / name; }
  const std::string& device(const std::string& name) { return devices_[name]; }
  const std::string& output() const { return output_; }
  std::string& output() { return output_; }

 private:
  TempDir dir_;
  std::vector<std::unique_ptr<SimProcess>> units_;
  std::map<std::string, std::string> devices_;
  std::unique_ptr<Child> program_;
  std::string output_;
};

std::vector<PhonebookEntry> PhonebookOf(const SimCard& card) {
  std::vector<PhonebookEntry> entries;
  for (const auto& entry : card.phonebook) {
    if (entry) entries.push_back(*entry);
  }
  return entries;
}

std::vector<std::pair<std::string, std::string>> MessagesAt1To6(const SimCard& card) {
  std::vector<std::pair<std::string, std::string>> messages;
  for (int i = 0; i < 6; ++i) {
    if (card.messages[i]) messages.emplace_back(card.messages[i]->address, card.messages[i]->text);
  }
  return messages;
}

const char* const kEntryColumns[] = {"MASTER1", "MASTER2", "MASTER3", "MASTER4", "MASTER5",
                                     "MASTER6", "MASTER7", "MASTER8", "TEST1",   "TEST2",
                                     "TEST3",   "TEST4",   "TEST5",   "TEST6",   "TEST7",
                                     "TEST8",   "CRED"};

// The 17 entry columns of a row, in order.
std::vector<std::string> Entries(const Row& row) {
  std::vector<std::string> cells;
  for (const char* column : kEntryColumns) cells.push_back(row.at(column));
  return cells;
}
std::vector<std::string> Slots(const Row& row) {
  std::vector<std::string> cells;
  for (int slot = 1; slot <= 6; ++slot) cells.push_back(row.at("slot " + std::to_string(slot)));
  return cells;
}

// The entries of the data file, written: three MASTERs, two TESTs, CRED.
std::vector<std::string> WrittenEntries(const std::string& word = "written") {
  std::vector<std::string> cells(17, "empty");
  for (int i : {0, 1, 2, 8, 9, 16}) cells[static_cast<std::size_t>(i)] = word;
  return cells;
}

TEST(ProvisionProgram, FaultyUnitsFailWithTheirEntriesAndTheHealthyOnesEndAsTheDataFileSays) {
  Bench bench;
  bench.AddUnit("healthy", {"--split", "--seed", "7"});
  bench.AddUnit("refuses", {"--error-on", "AT+CPBW@3"});
  bench.AddUnit("full", {"--cms-error-on", "AT+CMGW@4=322"});
  bench.AddUnit("silent", {"--silent-on", "AT+CMGW@2"});
  const int status = bench.Run({"--timeout", "10", "--report", bench.path("report.csv"),
                                "healthy", "refuses", "full", "silent"});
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
    EXPECT_EQ(rows[i].at("manufacturer"), "Kestrune");
    EXPECT_EQ(rows[i].at("module_serial"), "490154203237518");
    EXPECT_FALSE(rows[i].at("started").empty());
    EXPECT_FALSE(rows[i].at("seconds").empty());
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
  // would go to indices not their own, so they are not written.
  EXPECT_EQ(rows[2].at("result"), "failed");
  EXPECT_EQ(Entries(rows[2]), WrittenEntries());
  EXPECT_EQ(Slots(rows[2]),
            (std::vector<std::string>{"written", "written", "written", "refused: +CMS ERROR: 322",
                                      "not reached", "not reached"}));
  EXPECT_THAT(rows[2].at("reason"),
              StartsWith("slots 5 to 6 were not written, so that none is stored at another "
                         "slot's index; slot 4 refused: +CMS ERROR: 322"));

  // The second message gets no answer: after a silence longer than any
  // answer takes it is given up, and the slots after it are not written;
  // the one that was stored is read back.
  EXPECT_EQ(rows[3].at("result"), "failed");
  EXPECT_THAT(rows[3].at("reason"), StartsWith("slots 3 to 6 were not written"));
  EXPECT_EQ(Entries(rows[3]), WrittenEntries());
  EXPECT_EQ(Slots(rows[3]), (std::vector<std::string>{"written", "no answer", "not reached",
                                                       "not reached", "not reached",
                                                       "not reached"}));

  // The healthy unit's SIM is what the data file says; the refusing one
  // lacks only the refused entry.
  EXPECT_EQ(PhonebookOf(bench.Sim("healthy")), ExpectedPhonebook());
  EXPECT_EQ(MessagesAt1To6(bench.Sim("healthy")), ExpectedMessages());
  std::vector<PhonebookEntry> without_master3 = ExpectedPhonebook();
  without_master3.erase(without_master3.begin() + 2);
  EXPECT_EQ(PhonebookOf(bench.Sim("refuses")), without_master3);
  EXPECT_EQ(MessagesAt1To6(bench.Sim("refuses")), ExpectedMessages());
  EXPECT_EQ(PhonebookOf(bench.Sim("silent")), ExpectedPhonebook());

  // Not a terminal: plain lines, and the count at the end.
  EXPECT_THAT(bench.output(), HasSubstr("4 units: 1 verified, 3 failed, 0 interrupted."));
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

TEST(ProvisionProgram, VerifyOnlyComparesWithoutWritingOneUnitAtATime) {
  // One unit as the data file says, one with a changed number, an entry
  // that the file leaves empty, and a message that differs.
  SimCard right;
  const auto phonebook = ExpectedPhonebook();
  for (std::size_t i = 0; i < phonebook.size(); ++i) right.phonebook[i + 10] = phonebook[i];
  const auto messages = ExpectedMessages();
  for (std::size_t i = 0; i < messages.size(); ++i) {
    right.messages[i] = Message{messages[i].first, messages[i].second, unitsim::MessageStatus::kStoredUnsent, ""};
  }
  SimCard wrong = right;
  wrong.phonebook[10]->number = "+420609999999";
  wrong.phonebook[40] = PhonebookEntry{"+420608888888", "MASTER5"};
  wrong.messages[2]->text = " Lift 2 ok";
  Bench bench;
  bench.AddUnit("right", {}, right);
  bench.AddUnit("wrong", {}, wrong);
  // Refuses the phonebook read: nothing of it can be compared, and the link
  // it leaves busy is freed for the SMS list.
  bench.AddUnit("xrefuses", {"--error-on", "AT+CPBR"}, right);
  const std::string before_right = unitsim::FormatSimFile(right);
  const std::string before_wrong = unitsim::FormatSimFile(wrong);

  EXPECT_EQ(bench.Run({"--verify-only", "--jobs", "1", "--report", bench.path("report.csv"),
                       "--all-simulators"}),
            1)
      << bench.output();
  const std::vector<Row> rows = bench.Report();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].at("simulator"), bench.path("ports/right"));
  EXPECT_EQ(rows[0].at("result"), "verified");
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
  EXPECT_EQ(rows[2].at("result"), "failed");
  EXPECT_THAT(rows[2].at("reason"),
              StartsWith("the unit refused \"AT+CPBR=1,100\" (ERROR): nothing could be compared"));
  EXPECT_EQ(Entries(rows[2]), WrittenEntries("not verified"));
  EXPECT_EQ(Slots(rows[2]), std::vector<std::string>(6, "matches"));

  // Nothing was written: the SIMs are as they were.
  EXPECT_EQ(unitsim::FormatSimFile(bench.Sim("right")), before_right);
  EXPECT_EQ(unitsim::FormatSimFile(bench.Sim("wrong")), before_wrong);
  // One at a time: the second unit started after the first had ended.
  EXPECT_LE(rows[0].at("ended"), rows[1].at("started"));
}

TEST(ProvisionProgram, OnlySmsLeavesThePhonebookAloneAndItsPartEmpty) {
  SimCard card;
  card.phonebook[0] = PhonebookEntry{"999", "MASTER1"};
  Bench bench;
  // A module that does not tell its serial number is still set up.
  bench.AddUnit("unit", {"--line-rate", "--error-on", "AT+CGSN"}, card);
  EXPECT_EQ(bench.Run({"--only", "sms", "--report", bench.path("report.json"), "unit"}), 0)
      << bench.output();
  const std::string json = ReadFile(bench.path("report.json"));
  EXPECT_THAT(json, HasSubstr("\"phonebook\": null"));
  EXPECT_THAT(json, HasSubstr("\"result\": \"verified\""));
  EXPECT_THAT(json, HasSubstr("\"manufacturer\": \"Kestrune\""));
  EXPECT_THAT(json, HasSubstr("\"module_serial\": \"\""));
  EXPECT_THAT(json, HasSubstr("the module did not answer \\\"AT+CGSN\\\": ERROR"));
  EXPECT_EQ(PhonebookOf(bench.Sim("unit")), (std::vector<PhonebookEntry>{{"999", "MASTER1"}}));
  EXPECT_EQ(MessagesAt1To6(bench.Sim("unit")), ExpectedMessages());
}

// After the program has ended, the unit answers a plain "AT" at once: it was
// not left in the middle of a command (at the text prompt, say).
void ExpectIdle(const std::string& device) {
  RawPort port(device);
  EXPECT_EQ(port.Exchange("AT\r"), "\r\nOK\r\n");
}

TEST(ProvisionProgram, CtrlCStopsEachUnitWhereNoCommandWaitsAndTheReportSaysSo) {
  Bench bench;
  bench.AddUnit("slow", {"--line-rate"});
  bench.AddUnit("mute", {"--silent-on", "AT+CGMI"});
  bench.AddUnit("later");
  Child& program = bench.Start({"--jobs", "2", "--timeout", "8", "--report",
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
  EXPECT_THAT(output, HasSubstr("Stopping (Ctrl+C)"));

  const std::vector<Row> rows = bench.Report();
  ASSERT_EQ(rows.size(), 3u) << output;
  // The slow unit stops between two entries; what it was about to write was
  // never sent.
  EXPECT_EQ(rows[0].at("result"), "interrupted");
  EXPECT_EQ(rows[0].at("reason"), "stopped (Ctrl+C) during Save PBook");
  EXPECT_EQ(Slots(rows[0]), std::vector<std::string>(6, "not reached"));
  // The mute unit stops once its time limit has passed.
  EXPECT_EQ(rows[1].at("result"), "interrupted");
  EXPECT_EQ(rows[1].at("reason"),
            "stopped (Ctrl+C) with \"AT+CGMI\" unanswered during identity");
  EXPECT_EQ(Entries(rows[1]), std::vector<std::string>(17, "not reached"));
  // The third never started.
  EXPECT_EQ(rows[2].at("result"), "interrupted");
  EXPECT_EQ(rows[2].at("reason"), "stopped (Ctrl+C) before it started");
  EXPECT_EQ(rows[2].at("manufacturer"), "");

  ExpectIdle(bench.device("slow"));
  // Nothing reached the third unit: its SIM is untouched and its port was
  // never opened for a write.
  EXPECT_EQ(PhonebookOf(bench.Sim("later")), std::vector<PhonebookEntry>{});
}

TEST(ProvisionProgram, AUnitPulledInTheMiddleFailsAndTheOthersGoOn) {
  Bench bench;
  bench.AddUnit("pulled", {"--line-rate"});
  bench.AddUnit("stays", {"--line-rate"});
  Child& program = bench.Start({"--report", bench.path("report.csv"), "pulled", "stays"});
  const std::string pulled_step = bench.device("pulled") + "): step 3 of 4, Save PBook";
  std::string output;
  ASSERT_TRUE(WaitUntil(
      [&] {
        output = program.AllOutput(std::chrono::milliseconds(50));
        return output.find(pulled_step) != std::string::npos;
      },
      std::chrono::seconds(60)))
      << output;
  bench.StopUnit("pulled");
  output = program.AllOutput(kRunDeadline);
  EXPECT_EQ(program.Wait(), 1) << output;
  const std::vector<Row> rows = bench.Report();
  ASSERT_EQ(rows.size(), 2u) << output;
  EXPECT_EQ(rows[0].at("result"), "failed");
  EXPECT_THAT(rows[0].at("reason"), StartsWith("the connection to the unit was lost: COM"));
  EXPECT_THAT(rows[0].at("reason"), HasSubstr("(" + bench.device("pulled") + ") went away"));
  EXPECT_EQ(Slots(rows[0]), std::vector<std::string>(6, "not reached"));
  EXPECT_EQ(rows[1].at("result"), "verified");
  EXPECT_EQ(PhonebookOf(bench.Sim("stays")), ExpectedPhonebook());
}

struct CannotStart {
  const char* name;
  std::vector<std::string> args;
  const char* message;
};

TEST(ProvisionProgram, WhatCannotStartEndsWithStatus2AndTouchesNoUnit) {
  Bench bench;
  bench.AddUnit("unit");
  { std::ofstream(bench.path("empty.kvt")); }
  const CannotStart cases[] = {
      {"UnknownOption", {"--force", "unit"}, "unknown option '--force'"},
      {"UnknownPort", {"unit", "COM999"}, "No port 'COM999'"},
      {"SamePortTwice", {"unit", bench.device("unit")}, "are the same port"},
      {"NoDataFile", {"--data", bench.path("missing.kvt"), "unit"}, "missing.kvt"},
      {"EmptyDataFile", {"--data", bench.path("empty.kvt"), "unit"}, "is empty"},
      {"ReportFolderMissing", {"--report", bench.path("no/such/report.csv"), "unit"},
       "cannot write the report"},
  };
  for (const CannotStart& c : cases) {
    std::vector<std::string> args = c.args;
    // A second --data after the Bench's own is refused as given twice: the
    // data-file cases run with their own instead.
    if (args[0] == "--data") {
      Child child([&] {
        std::vector<std::string> command = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1",
                                            VARDOLIN_PROVISION_PATH, "--simulator-folder",
                                            bench.path("ports")};
        command.insert(command.end(), args.begin(), args.end());
        return command;
      }());
      const std::string output = child.AllOutput(kRunDeadline);
      EXPECT_EQ(child.Wait(), 2) << c.name << ": " << output;
      EXPECT_THAT(output, HasSubstr(c.message)) << c.name;
      continue;
    }
    EXPECT_EQ(bench.Run(args), 2) << c.name << ": " << bench.output();
    EXPECT_THAT(bench.output(), HasSubstr(c.message)) << c.name;
  }
  // No command reached the unit: echo is still on, as after power-on.
  RawPort port(bench.device("unit"));
  EXPECT_EQ(port.Exchange("AT\r"), "AT\r\r\nOK\r\n");
}

}  // namespace
}  // namespace vardolin::provision
