#pragma once
// What the tests of the built vardolin-provision share: kestrune-sim units
// in a folder of the test's own, the data file as the window saves it, the
// program's run and its report.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/unitsim/sim_process.h"
#include "unitsim/sim_file.h"

namespace vardolin::provision::testing {

using namespace vardolin::unitsim::testing;
using unitsim::Message;
using unitsim::PhonebookEntry;
using unitsim::SimCard;

// Generous: a sanitizer build on a busy machine is several times slower.
// A passing run never waits for them.
inline constexpr auto kRunDeadline = std::chrono::seconds(180);

// The data file every case writes, as the window saves it (each text with
// its leading blank): three MASTER numbers, two TEST numbers, the credit
// code and six messages.
inline const std::vector<std::string> kDataLines = {"+420601000001",
                                                    "+420601000002",
                                                    "+420601000003",
                                                    "",
                                                    "",
                                                    "",
                                                    "",
                                                    "",
                                                    "112",
                                                    "+420602000002",
                                                    "",
                                                    "",
                                                    "",
                                                    "",
                                                    "",
                                                    "",
                                                    "+420603000001",
                                                    " Credit check",
                                                    "+420603000002",
                                                    " Lift 1 stuck",
                                                    "+420603000003",
                                                    " Lift 2 stuck",
                                                    "+420603000004",
                                                    " Input 1",
                                                    "+420603000005",
                                                    " Input 2",
                                                    "+420603000006",
                                                    " Input 3",
                                                    "*100#"};

inline std::string DataFileBytes(const std::vector<std::string>& lines = kDataLines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// The phonebook and messages a unit holds once it has received the data
// file: each entry at the next free location, each message at its slot.
inline std::vector<PhonebookEntry> ExpectedPhonebook() {
  return {{"+420601000001", "MASTER1"}, {"+420601000002", "MASTER2"},
          {"+420601000003", "MASTER3"}, {"112", "TEST1"},
          {"+420602000002", "TEST2"},   {"*100#", "CRED"}};
}
inline std::vector<std::pair<std::string, std::string>> ExpectedMessages() {
  return {{"+420603000001", " Credit check"}, {"+420603000002", " Lift 1 stuck"},
          {"+420603000003", " Lift 2 stuck"}, {"+420603000004", " Input 1"},
          {"+420603000005", " Input 2"},      {"+420603000006", " Input 3"}};
}
// A SIM that already holds what the data file says.
inline SimCard AsTheDataFileSays() {
  SimCard card;
  const auto phonebook = ExpectedPhonebook();
  for (std::size_t i = 0; i < phonebook.size(); ++i) card.phonebook[i + 10] = phonebook[i];
  const auto messages = ExpectedMessages();
  for (std::size_t i = 0; i < messages.size(); ++i) {
    card.messages[i] =
        Message{messages[i].first, messages[i].second, unitsim::MessageStatus::kStoredUnsent, ""};
  }
  return card;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// RFC 4180 rows: quoted cells may hold commas, doubled quotes and line ends.
inline std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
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

// The rows of a CSV report, in the order the file holds them.
inline std::vector<Row> CsvRows(const std::string& text) {
  const auto rows = ParseCsv(text);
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

// The lines of a file of JSON Lines.
inline std::vector<std::string> JsonLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

// The simulators of a case, the data file, the program's run and its report.
class Bench {
 public:
  Bench() { WriteData(DataFileBytes()); }

  void WriteData(const std::string& bytes, const std::string& name = "unit.kvt") {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }

  // A unit published as `name`, starting with `card`, with further
  // kestrune-sim options (faults).
  void AddUnit(const std::string& name, std::vector<std::string> faults = {},
               const SimCard& card = {}) {
    unitsim::SaveSimFile(dir_ / (name + ".sim"), card);
    std::vector<std::string> args = {
        "--publish-dir", dir_ / "ports",         "--port-name",  name,
        "--sim",         dir_ / (name + ".sim"), "--dump-state", dir_ / (name + ".state")};
    args.insert(args.end(), faults.begin(), faults.end());
    units_.push_back(std::make_unique<SimProcess>(args));
    ASSERT_FALSE(units_.back()->device().empty()) << "kestrune-sim did not start";
    devices_[name] = units_.back()->device();
    names_.push_back(name);
  }

  // The program with the data file and the simulators' folder.
  std::vector<std::string> Command(const std::vector<std::string>& args,
                                   bool with_data = true) const {
    std::vector<std::string> command = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1",
                                        VARDOLIN_PROVISION_PATH};
    if (with_data) command.insert(command.end(), {"--data", dir_ / "unit.kvt"});
    command.insert(command.end(), {"--simulator-folder", dir_ / "ports"});
    command.insert(command.end(), args.begin(), args.end());
    return command;
  }
  Child& Start(std::vector<std::string> args, bool with_data = true) {
    program_ = std::make_unique<Child>(Command(args, with_data));
    return *program_;
  }

  // Runs the program to its end; its exit status.
  int Run(std::vector<std::string> args, bool with_data = true) {
    Child& program = Start(std::move(args), with_data);
    output_ = program.AllOutput(kRunDeadline);
    return program.Wait(std::chrono::duration_cast<std::chrono::milliseconds>(kRunDeadline));
  }

  // The report's rows by unit number (they are written as the units end).
  std::vector<Row> Report(const std::string& name = "report.csv") const {
    std::vector<Row> rows = CsvRows(ReadFile(dir_ / name));
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
      return std::stoi(a.at("unit")) < std::stoi(b.at("unit"));
    });
    return rows;
  }

  // What the unit's SIM holds now.
  SimCard Sim(const std::string& name) const {
    const std::optional<SimCard> card = unitsim::LoadSimFile(dir_ / (name + ".state"));
    EXPECT_TRUE(card.has_value()) << name;
    return card.value_or(SimCard{});
  }

  // The unit goes away as an unplugged one does: its simulator is killed
  // (or ended with `signal`).
  void StopUnit(const std::string& name, int signal = SIGKILL) {
    for (auto& unit : units_) {
      if (unit && unit->device() == devices_[name]) unit->Stop(signal);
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
  std::vector<std::string> names_;
  std::unique_ptr<Child> program_;
  std::string output_;
};

inline std::vector<PhonebookEntry> PhonebookOf(const SimCard& card) {
  std::vector<PhonebookEntry> entries;
  for (const auto& entry : card.phonebook) {
    if (entry) entries.push_back(*entry);
  }
  return entries;
}

inline std::vector<std::pair<std::string, std::string>> MessagesAt1To6(const SimCard& card) {
  std::vector<std::pair<std::string, std::string>> messages;
  for (int i = 0; i < 6; ++i) {
    if (card.messages[i]) messages.emplace_back(card.messages[i]->address, card.messages[i]->text);
  }
  return messages;
}

inline const char* const kEntryColumns[] = {
    "MASTER1", "MASTER2", "MASTER3", "MASTER4", "MASTER5", "MASTER6", "MASTER7", "MASTER8", "TEST1",
    "TEST2",   "TEST3",   "TEST4",   "TEST5",   "TEST6",   "TEST7",   "TEST8",   "CRED"};

// The 17 entry columns of a row, in order.
inline std::vector<std::string> Entries(const Row& row) {
  std::vector<std::string> cells;
  for (const char* column : kEntryColumns) cells.push_back(row.at(column));
  return cells;
}
inline std::vector<std::string> Slots(const Row& row) {
  std::vector<std::string> cells;
  for (int slot = 1; slot <= 6; ++slot) cells.push_back(row.at("slot " + std::to_string(slot)));
  return cells;
}

// The entries of the data file, written: three MASTERs, two TESTs, CRED.
inline std::vector<std::string> WrittenEntries(const std::string& word = "written") {
  std::vector<std::string> cells(17, "empty");
  for (int i : {0, 1, 2, 8, 9, 16}) cells[static_cast<std::size_t>(i)] = word;
  return cells;
}

// After the program has ended, the unit answers a plain "AT" at once: it was
// not left in the middle of a command (at the text prompt, say).
inline void ExpectIdle(const std::string& device) {
  RawPort port(device);
  EXPECT_EQ(port.Exchange("AT\r"), "\r\nOK\r\n");
}

// No command ever reached the unit: echo is still on, as after power-on.
inline void ExpectNeverTouched(const std::string& device) {
  RawPort port(device);
  EXPECT_EQ(port.Exchange("AT\r"), "AT\r\r\nOK\r\n");
}

// Waits until the program's output holds `text`; the output so far.
inline std::string WaitForOutput(Child& program, const std::string& text,
                                 std::chrono::milliseconds timeout = std::chrono::seconds(120)) {
  std::string output;
  WaitUntil(
      [&] {
        output = program.AllOutput(std::chrono::milliseconds(20));
        return output.find(text) != std::string::npos;
      },
      timeout);
  return output;
}

}  // namespace vardolin::provision::testing
