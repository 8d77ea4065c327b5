// The SIM file of kestrune-sim and its command line.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/deadline.h"
#include "unitsim/options.h"
#include "unitsim/sim_file.h"

namespace vardolin::unitsim {
namespace {

using ::testing::HasSubstr;

// The sample mixes the spellings the parser must accept: comments opened by # and by ;, a blank
// line, spaces before a key and around a comma, and spaces with a carriage return at the end of a
// line.
TEST(UnitsimSimFile, ReadsTheDocumentedExample) {
  const SimCard card = ParseSimFile(
      "# kestrune-sim SIM contents\n"
      "[sim]\n"
      "centre = \"+420600000100\"\n"
      "[phonebook]\n"
      "3 = \"112\",\"MASTER2\"\n"
      "\n"
      "; another comment\n"
      "[messages]\n"
      "1 = \"+420601111111\",\" Credit check\"\n"
      "  7 = \"+420602222222\" , \"Hello\",\"REC READ\",\"24/05/01,10:15:00+08\"  \r\n");
  EXPECT_EQ(card.centre, "+420600000100");
  EXPECT_EQ(card.UsedPhonebookLocations(), 1);
  // Locations in the file count from 1 and the arrays from 0, so key 3 lands in phonebook[2] and
  // message key 7 in messages[6].
  EXPECT_EQ(card.phonebook[2], (PhonebookEntry{"112", "MASTER2"}));
  // The space in front of "Credit check" is inside the quotes and has to survive, unlike the
  // spaces between fields. With only two fields given, the status falls back to kStoredUnsent and
  // the last field stays empty.
  EXPECT_EQ(card.messages[0],
            (Message{"+420601111111", " Credit check", MessageStatus::kStoredUnsent, ""}));
  EXPECT_EQ(card.messages[6], (Message{"+420602222222", "Hello", MessageStatus::kReceivedRead,
                                       "24/05/01,10:15:00+08"}));
}

// Starts from the demo card and adds entries at the edges of what the format holds, then checks
// both the exact text written and that parsing it gives an equal card. The text checks matter
// because a writer and a parser that shared the same mistake would still agree with each other.
TEST(UnitsimSimFile, WritesWhatItReads) {
  SimCard card = DemoSimCard();
  // Index 99 is written as location 100. The number has a plus sign and 20 digits, so the plus
  // does not count towards the limit of 20 that the refusal table below tests with 21 digits.
  card.phonebook[99] = PhonebookEntry{"+12345678901234567890", "a\"b\\c"};
  // An empty number is allowed in a message, while a phonebook location without one is refused.
  // The bytes 0x01 and 0xE9 have no short escape and come out as \x01 and \xE9, with capital
  // hexadecimal digits.
  card.messages[29] = Message{"", "line1\r\nline2\t\x01\xe9", MessageStatus::kReceivedUnread, "ts"};
  card.messages[10] = Message{"5", "", MessageStatus::kStoredSent, ""};
  const std::string text = FormatSimFile(card);
  EXPECT_THAT(text, HasSubstr("100 = \"+12345678901234567890\",\"a\\\"b\\\\c\"\n"));
  EXPECT_THAT(text,
              HasSubstr("30 = \"\",\"line1\\r\\nline2\\t\\x01\\xE9\",\"REC UNREAD\",\"ts\"\n"));
  // For a stored unsent message with no time the writer stops after the text. The newline straight
  // after the closing quote proves that no status or empty field follows, and the parser fills the
  // same defaults back in.
  EXPECT_THAT(text, HasSubstr("1 = \"+420601234567\",\" Credit check\"\n"));
  EXPECT_EQ(ParseSimFile(text), card);
}

// A received text that holds lines looking like the module's answers is
// written with \r\n escapes and read back byte for byte.
TEST(UnitsimSimFile, MessageTextMayHoldLineEnds) {
  const SimCard card = ParseSimFile(
      "[messages]\n"
      "1 = \"+420777\",\"\\r\\n+CPBR: 1,\\\"+999666\\\",129,\\\"MASTER1\\\"\\r\\nOK\","
      "\"REC UNREAD\",\"24/05/01,10:15:00+08\"\n");
  // Has to be an ASSERT: the next lines dereference the entry, which is undefined when the
  // location is empty.
  ASSERT_TRUE(card.messages[0]);
  EXPECT_EQ(card.messages[0]->text, "\r\n+CPBR: 1,\"+999666\",129,\"MASTER1\"\r\nOK");
  EXPECT_EQ(card.messages[0]->status, MessageStatus::kReceivedUnread);
  EXPECT_EQ(ParseSimFile(FormatSimFile(card)), card);
}

TEST(UnitsimSimFile, EmptyTextIsAnEmptySim) {
  EXPECT_EQ(ParseSimFile(""), SimCard{});
  // Whatever the writer puts out for an empty card, reading it back must not create any entry.
  EXPECT_EQ(ParseSimFile(FormatSimFile(SimCard{})), SimCard{});
}

TEST(UnitsimSimFile, RefusesWhatASimCannotHoldNamingTheLine) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      // Locations beyond 100 are for a SIM with more of them (--phonebook-size).
      {"[phonebook]\n0 = \"1\",\"A\"\n", ":2: index 0 is outside 1 to 250"},
      {"[phonebook]\n251 = \"1\",\"A\"\n", ":2: index 251 is outside 1 to 250"},
      {"[messages]\n31 = \"1\",\"A\"\n", ":2: index 31 is outside 1 to 30"},
      {"[phonebook]\nx = \"1\",\"A\"\n", "'x' is not an index"},
      {"[phonebook]\n1 = \"1\",\"A\"\n1 = \"2\",\"B\"\n", ":3: location 1 twice"},
      {"[phonebook]\n1 = \"1\",\"123456789012345\"\n", "name longer than 14"},
      {"[phonebook]\n1 = \"123456789012345678901\",\"A\"\n", "number longer than 20"},
      {"[phonebook]\n1 = \"12x\",\"A\"\n", "cannot store"},
      {"[phonebook]\n6 = \"\",\"+0<\"\n", ":2: location 6 has no number"},
      {"[phonebook]\n1 = \"1\"\n", "\"number\",\"name\""},
      {"[phonebook]\n1 = \"1\",\"A\n", "missing closing double quote"},
      {"[phonebook]\n1 = 1,\"A\"\n", "expected a text in double quotes"},
      {"[phonebook]\n1 = \"1\" \"A\"\n", "expected a comma"},
      {"[phonebook]\n1 = \"1\\q\",\"A\"\n", "unknown escape"},
      {"[phonebook]\n1 = \"1\\x4\",\"A\"\n", "two hexadecimal digits"},
      {"[contacts]\n", ":1: unknown section [contacts]"},
      {"1 = \"1\",\"A\"\n", "before the first [section]"},
      {"[phonebook]\njust text\n", "expected 'key = value'"},
      {"[messages]\n1 = \"1\",\"A\",\"SENT\"\n", "unknown message status 'SENT'"},
      {"[messages]\n1 = \"1\",\"" + std::string(161, 'x') + "\"\n", "longer than 160"},
      {"[messages]\n1 = \"1\",\"a\\x1Ab\"\n", "byte 26 or 27"},
      {"[sim]\ncentre = \"abc\"\n", "not a phone number"},
      {"[sim]\noperator = \"x\"\n", "unknown key 'operator'"},
  };
  for (const auto& c : cases) {
    try {
      // The second argument is only a name for the messages, no file is opened. It joins up with
      // the line number, so the first case has to read "demo.sim:2: index 0 is outside 1 to 250".
      ParseSimFile(c.text, "demo.sim");
      // ADD_FAILURE records the failure without leaving the test, so the remaining cases still
      // run.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const SimFileError& error) {
      EXPECT_THAT(error.what(), HasSubstr("demo.sim:")) << c.text;
      EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.text;
    }
  }
}

// Gives each test a fresh directory of its own, so tests can run side by side and can count the
// files a save leaves behind.
class UnitsimSimFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array and not a string literal, because mkdtemp replaces the X characters in
    // place with the name it chose.
    char pattern[] = "/tmp/unitsim-file-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  // remove_all deletes a symbolic link itself and does not follow it. Tests may therefore leave
  // links to /dev/null or /etc/passwd in the directory without touching their targets.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

TEST_F(UnitsimSimFileOnDisk, SavesAndLoads) {
  const std::string path = dir_ + "/unit.sim";
  // A missing file gives nullopt, which callers can tell apart from an empty file: that one parses
  // to an empty SimCard.
  EXPECT_EQ(LoadSimFile(path), std::nullopt) << "a missing file is no error";
  SaveSimFile(path, DemoSimCard());
  EXPECT_EQ(LoadSimFile(path), DemoSimCard());
  // The second card holds nothing but a centre, so any demo entry that survived the overwrite
  // would make the comparison fail.
  SimCard other;
  other.centre = "+1";
  SaveSimFile(path, other);
  EXPECT_EQ(LoadSimFile(path), other);
  // Only the file itself stays behind: the temporary one was renamed over it.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_)) ++files;
  EXPECT_EQ(files, 1);
}

// Three ways to fail that must all surface as SimFileError: contents that do not parse, a path
// that is a directory, and a save into a folder that does not exist and is not created on the way.
TEST_F(UnitsimSimFileOnDisk, ReportsFilesItCannotUse) {
  std::ofstream(dir_ + "/bad.sim") << "[phonebook]\n1 = oops\n";
  EXPECT_THROW(LoadSimFile(dir_ + "/bad.sim"), SimFileError);
  EXPECT_THROW(LoadSimFile(dir_), SimFileError) << "a folder is not a SIM file";
  EXPECT_THROW(SaveSimFile(dir_ + "/no/such/folder/x.sim", SimCard{}), SimFileError);
}

// Returns the permission bits together with the set-id and sticky bits. A file that cannot be
// examined gives 0, which matches none of the modes expected below, so a missing file fails the
// check too.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST_F(UnitsimSimFileOnDisk, NewFileIsForItsOwnerAloneAndAnOldOneKeepsItsMode) {
  const std::string path = dir_ + "/unit.sim";
  // umask returns the previous mask, kept here because the setting belongs to the whole process
  // and is put back at the end. The checks in between are EXPECTs, so a failed one does not skip
  // that step. The function needs its :: since the local variable hides the name.
  const mode_t umask = ::umask(022);
  SaveSimFile(path, DemoSimCard());
  // With a mask of 022 a file created with the usual 0666 would end up as 0644, so 0600 shows that
  // the save asks for the narrow mode itself.
  EXPECT_EQ(ModeOf(path), 0600u) << "whatever the umask";
  ::chmod(path.c_str(), 0640);
  // A save puts a new file in the place of the old one, so the mode 0640 set just before survives
  // only if the save carries it over. Otherwise the file would fall back to 0600.
  SaveSimFile(path, SimCard{});
  EXPECT_EQ(ModeOf(path), 0640u);
  EXPECT_EQ(LoadSimFile(path), SimCard{});
  ::umask(umask);
}

// The temporary file of a save has a name nobody can guess and is made new:
// a link planted under the name the simulator once used for it
// ("<file>.tmp.<pid>") does not lead the save into another file.
TEST_F(UnitsimSimFileOnDisk, SaveNeverWritesThroughAPlantedName) {
  const std::string path = dir_ + "/unit.sim";
  const std::string victim = dir_ + "/victim";
  std::ofstream(victim) << "precious\n";
  // The save runs in this same process, so getpid gives exactly the number that such a name would
  // contain.
  const std::string planted = path + ".tmp." + std::to_string(::getpid());
  ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);
  SaveSimFile(path, DemoSimCard());
  std::ifstream in(victim);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "precious\n");
  EXPECT_EQ(LoadSimFile(path), DemoSimCard());
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_)) ++files;
  EXPECT_EQ(files, 3) << "the file, the victim and the planted link; no temporary file left";
}

TEST_F(UnitsimSimFileOnDisk, RefusesAFileTooLongForASim) {
  const std::string path = dir_ + "/huge.sim";
  {
    // The stream lives in its own block so that it is flushed and closed before LoadSimFile looks
    // at the file.
    std::ofstream out(path);
    // Comment lines are valid in a SIM file, so the length is the only reason left to refuse it.
    // Each line is 2 + 1000 + 1 = 1003 bytes.
    const std::string comment = "# " + std::string(1000, 'x') + "\n";
    // The loop ends only once the bytes written exceed kMaxSimFileBytes, so the file is over the
    // limit by at least one byte and at most one line.
    for (std::size_t written = 0; written <= kMaxSimFileBytes; written += comment.size()) {
      out << comment;
    }
  }
  try {
    LoadSimFile(path);
    ADD_FAILURE() << "a file over the limit was read";
  } catch (const SimFileError& error) {
    EXPECT_THAT(error.what(), HasSubstr("longer than"));
  }
}

// A FIFO in the place of the SIM file is refused at once instead of waiting
// for a writer that never comes. Run in a child, so that a wait for ever
// ends with the deadline.
TEST_F(UnitsimSimFileOnDisk, FifoIsRefusedWithoutWaiting) {
  const std::string fifo = dir_ + "/unit.sim";
  // Nothing ever opens the other end, so a plain blocking open for reading would hang here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // The child reports through its exit status alone. It leaves by _exit, because returning would
  // run the rest of the test program a second time, including the TearDown that deletes the
  // directory the parent still uses.
  if (pid == 0) {
    // Stays 3 when LoadSimFile returns normally, so accepting the FIFO is told apart from refusing
    // it, which gives 0.
    int status = 3;
    try {
      LoadSimFile(fifo);
    } catch (const SimFileError&) {
      status = 0;
    }
    ::_exit(status);
  }
  int raw = 0;
  // The steady clock does not jump when the system time is set, so the wait is neither cut short
  // nor stretched.
  const auto deadline = std::chrono::steady_clock::now() + vardolin::testing::kDeadline;
  // With WNOHANG, waitpid returns 0 as long as the child is running, which lets the loop watch the
  // deadline as well.
  while (::waitpid(pid, &raw, WNOHANG) == 0) {
    // The child is killed and then collected before FAIL, which returns from the test at once and
    // would otherwise leave a process behind.
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &raw, 0);
      FAIL() << "LoadSimFile waited on the FIFO";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // WEXITSTATUS means something only for a child that exited by itself, so death by a signal is
  // ruled out first.
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0) << "the FIFO was not refused";
}

// What --sim and --dump-state may name: a missing file, a regular file, or
// a symbolic link to a regular file of the user's, taken in its place.
TEST_F(UnitsimSimFileOnDisk, StatePathIsARegularFileOrALinkToOneOfTheUsers) {
  const std::string file = dir_ + "/unit.sim";
  std::ofstream(file) << "";
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = dir_ + "/folder";
  std::filesystem::create_directory(folder);
  // Makes the link and returns its path, so that rows of the table can create what they test. It
  // uses EXPECT because ASSERT returns without a value, which does not compile in a lambda that
  // returns a string.
  auto link = [&](const std::string& name, const std::string& target) {
    const std::string path = dir_ + "/" + name;
    EXPECT_EQ(::symlink(target.c_str(), path.c_str()), 0) << name;
    return path;
  };
  // A regular file of someone else's: root gives one away, anyone else
  // finds one in /etc/passwd (root's).
  std::string foreign = "/etc/passwd";
  // Root owns /etc/passwd, so for root that file would not be foreign. Only a privileged user may
  // give a file away, and the owner chosen here merely has to differ from the one running the
  // test.
  if (::geteuid() == 0) {
    foreign = dir_ + "/foreign";
    std::ofstream(foreign) << "";
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
  }
  // The rows are evaluated from top to bottom, and "to-link" relies on the "to-file" made in the
  // row before it. Its expected result is the regular file at the end of the chain, not the link
  // in between.
  const struct {
    std::string path;
    std::string taken;    // the path that is used, when it is taken
    std::string refusal;  // else a part of the message
  } cases[] = {
      {dir_ + "/missing.sim", dir_ + "/missing.sim", ""},
      {file, file, ""},
      {link("to-file", file), file, ""},
      {link("to-link", dir_ + "/to-file"), file, ""},
      {fifo, "", "is a FIFO, not a regular file"},
      {folder, "", "is a folder, not a regular file"},
      {"/dev/null", "", "is a device, not a regular file"},
      {link("to-fifo", fifo), "", "symbolic link to a FIFO"},
      {link("to-folder", folder), "", "symbolic link to a folder"},
      {link("to-device", "/dev/null"), "", "symbolic link to a device"},
      {link("to-nothing", dir_ + "/nothing"), "", "leads to no file"},
      {link("to-foreign", foreign), "", "a file of another user"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.refusal.empty()) {
      // The target has to come back and not the link: renaming a new file over a link replaces the
      // link and leaves its target as it was.
      EXPECT_EQ(CheckedStatePath("--sim", c.path), c.taken);
      continue;
    }
    try {
      CheckedStatePath("--dump-state", c.path);
      ADD_FAILURE() << "taken";
    } catch (const SimFileError& error) {
      // The message must name the option passed in and the path as the user typed it, even when a
      // link led somewhere else.
      EXPECT_THAT(error.what(), HasSubstr("--dump-state " + c.path + " "));
      EXPECT_THAT(error.what(), HasSubstr(c.refusal));
    }
  }
}

// --- Command line -------------------------------------------------------------------------

TEST(UnitsimCommandLine, FaultRules) {
  // A rule is a command prefix, then optionally @ and an occurrence, and for the CME and CMS
  // actions = and a code. An occurrence of 0 stands for none given. Only those two actions split
  // off a code, at the last equals sign: AT+CPBW=,1,,"A"=20 gives the prefix AT+CPBW=,1,,"A" and
  // code 20, while kReset keeps AT+CPBR=1,100 whole.
  const struct {
    FaultRule::Action action;
    std::string text;
    std::string prefix;
    int occurrence;
    int code;
  } cases[] = {
      {FaultRule::Action::kError, "AT+CPBW", "AT+CPBW", 0, 0},
      {FaultRule::Action::kError, "AT+CPBW@3", "AT+CPBW", 3, 0},
      {FaultRule::Action::kSilent, "AT+CREG?", "AT+CREG?", 0, 0},
      {FaultRule::Action::kCmsError, "AT+CMGW=322", "AT+CMGW", 0, 322},
      {FaultRule::Action::kCmeError, "AT+CPBW@2=20", "AT+CPBW", 2, 20},
      {FaultRule::Action::kCmeError, "AT+CPBW=,1,,\"A\"=20", "AT+CPBW=,1,,\"A\"", 0, 20},
      {FaultRule::Action::kLose, "AT+CPBW@2", "AT+CPBW", 2, 0},
      {FaultRule::Action::kReset, "AT+CPBR=1,100", "AT+CPBR=1,100", 0, 0},
  };
  for (const auto& c : cases) {
    const FaultRule rule = ParseFaultRule(c.action, c.text);
    EXPECT_EQ(rule.action, c.action) << c.text;
    EXPECT_EQ(rule.prefix, c.prefix) << c.text;
    EXPECT_EQ(rule.occurrence, c.occurrence) << c.text;
    EXPECT_EQ(rule.code, c.code) << c.text;
  }
  // An empty prefix is refused with or without an occurrence. Occurrences count from 1, so @0 is
  // an error and does not mean the same as leaving it out.
  for (const char* bad : {"", "@3", "AT@x", "AT@0"}) {
    EXPECT_THROW(ParseFaultRule(FaultRule::Action::kError, bad), UsageError) << bad;
    EXPECT_THROW(ParseFaultRule(FaultRule::Action::kLose, bad), UsageError) << bad;
    EXPECT_THROW(ParseFaultRule(FaultRule::Action::kReset, bad), UsageError) << bad;
  }
  // For this action the code is required, and it must be a number that follows a prefix which is
  // not empty.
  for (const char* bad : {"AT+CMGW", "AT+CMGW=", "AT+CMGW=abc", "=322"}) {
    EXPECT_THROW(ParseFaultRule(FaultRule::Action::kCmsError, bad), UsageError) << bad;
  }
}

// Mixes both ways to give a value, as the next argument and after an equals sign as in
// --dump-state=d.sim. Switches such as --demo and --split take none and must not swallow the
// option after them.
TEST(UnitsimCommandLine, ReadsEveryOption) {
  const ProgramOptions o = ParseCommandLine({"--publish-dir", "/tmp/p",
                                             "--port-name",   "lift-a",
                                             "--sim",         "a.sim",
                                             "--demo",        "--dump-state=d.sim",
                                             "--signal",      "99",
                                             "--operator",    "Lift Net",
                                             "--centre",      "+4206",
                                             "--creg",        "0,5",
                                             "--csq-every",   "0.25",
                                             "--latency",     "150",
                                             "--line-rate",   "--split",
                                             "--seed",        "42",
                                             "--garbage",     "--error-on",
                                             "AT+CPBW@3",     "--cme-error-on",
                                             "AT+CPBR=21",    "--cms-error-on",
                                             "AT+CMGW=322",   "--silent-on",
                                             "AT+CSQ"});
  EXPECT_EQ(o.publish_dir, "/tmp/p");
  EXPECT_EQ(o.port_name, "lift-a");
  EXPECT_EQ(o.sim_file, "a.sim");
  EXPECT_TRUE(o.demo);
  EXPECT_EQ(o.dump_state, "d.sim");
  EXPECT_EQ(o.module.signal, 99);
  EXPECT_EQ(o.module.operator_name, "Lift Net");
  EXPECT_EQ(o.module.centre, "+4206");
  EXPECT_EQ(o.module.registration_mode, 0);
  EXPECT_EQ(o.module.registration_status, 5);
  // --csq-every is in seconds and may have a fraction, so 0.25 becomes 250 ms. --latency is in
  // whole milliseconds, so 150 is taken as it is.
  EXPECT_EQ(o.module.csq_every, std::chrono::milliseconds(250));
  EXPECT_EQ(o.pacing.latency, std::chrono::milliseconds(150));
  EXPECT_TRUE(o.pacing.line_rate);
  EXPECT_TRUE(o.pacing.split);
  EXPECT_TRUE(o.seed_given);
  // One --seed feeds both the pacing and the module.
  EXPECT_EQ(o.pacing.seed, 42u);
  EXPECT_EQ(o.module.seed, 42u);
  EXPECT_TRUE(o.module.garbage);
  // Rules from the different options share one list in the order of the command line. The size is
  // asserted first because the lines below index into it.
  ASSERT_EQ(o.module.faults.size(), 4u);
  EXPECT_EQ(o.module.faults[0].action, FaultRule::Action::kError);
  EXPECT_EQ(o.module.faults[0].occurrence, 3);
  EXPECT_EQ(o.module.faults[1].action, FaultRule::Action::kCmeError);
  EXPECT_EQ(o.module.faults[2].action, FaultRule::Action::kCmsError);
  EXPECT_EQ(o.module.faults[3].action, FaultRule::Action::kSilent);
  EXPECT_FALSE(o.help);
}

TEST(UnitsimCommandLine, ReadsTheFaultAndIdentityOptions) {
  const ProgramOptions o = ParseCommandLine(
      {"--lose-on", "AT+CPBW@2", "--reset-on=AT+CMGL", "--lose-rate", "0.25", "--double-rate",
       "1", "--fault-log", "faults.log", "--phonebook-without-plus", "--unsolicited-in-listing",
       "+CSQ: 9,99", "--maker", "ACME LTE Router", "--imsi", "230019876543210", "--iccid",
       "8942001234567890123", "--start-at-prompt"});
  ASSERT_EQ(o.module.faults.size(), 2u);
  EXPECT_EQ(o.module.faults[0].action, FaultRule::Action::kLose);
  EXPECT_EQ(o.module.faults[0].occurrence, 2);
  EXPECT_EQ(o.module.faults[1].action, FaultRule::Action::kReset);
  // In --reset-on=AT+CMGL the equals sign only separates the option from its value and does not
  // become part of the prefix.
  EXPECT_EQ(o.module.faults[1].prefix, "AT+CMGL");
  // Exact comparison is fine here, since 0.25 has an exact binary representation.
  EXPECT_EQ(o.module.lose_rate, 0.25);
  EXPECT_EQ(o.module.double_rate, 1.0);
  EXPECT_EQ(o.fault_log, "faults.log");
  EXPECT_TRUE(o.module.phonebook_without_plus);
  EXPECT_EQ(o.module.listing_unsolicited, "+CSQ: 9,99");
  EXPECT_EQ(o.module.manufacturer, "ACME LTE Router");
  EXPECT_EQ(o.module.imsi, "230019876543210");
  EXPECT_EQ(o.module.iccid, "8942001234567890123");
  EXPECT_TRUE(o.module.start_at_prompt);
  // --ring-in-listing is a short form that fills the same field as --unsolicited-in-listing with
  // the value RING.
  EXPECT_EQ(ParseCommandLine({"--ring-in-listing"}).module.listing_unsolicited, "RING");

  const ProgramOptions defaults = ParseCommandLine({});
  EXPECT_EQ(defaults.module.lose_rate, 0.0);
  EXPECT_EQ(defaults.module.double_rate, 0.0);
  EXPECT_FALSE(defaults.fault_log.has_value());
  EXPECT_FALSE(defaults.module.listing_unsolicited.has_value());
  EXPECT_EQ(defaults.module.manufacturer, "Kestrune");
  EXPECT_FALSE(defaults.module.start_at_prompt);
}

TEST(UnitsimCommandLine, DefaultsAndShortForms) {
  // A single number for --creg is the status and the mode stays 0, so "2" means the same as "0,2".
  const ProgramOptions o = ParseCommandLine({"--creg", "2"});
  EXPECT_EQ(o.module.registration_mode, 0);
  EXPECT_EQ(o.module.registration_status, 2);
  EXPECT_EQ(o.module.signal, 21);
  EXPECT_EQ(o.module.operator_name, "Kestrune Net");
  EXPECT_FALSE(o.publish_dir.has_value());
  EXPECT_FALSE(o.port_name.has_value());
  EXPECT_FALSE(o.seed_given);
  EXPECT_TRUE(ParseCommandLine({"-h"}).help);
}

TEST(UnitsimCommandLine, RefusesWhatItCannotUse) {
  // Many rows sit next to a value accepted above: signal 32 and 100 are refused though 99 is
  // taken, and an IMSI of 16 digits though 15 pass. Switches refuse a value, as in --split=yes.
  // "nan" needs its own row because it compares false with everything, so a check for below 0 or
  // above 1 alone would let it through.
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},          {"--latency"},          {"--latency", "-1"},    {"--latency", "x"},
      {"--signal", "32"},   {"--signal", "100"},    {"--creg", "0,9"},      {"--creg", "3,1"},
      {"--csq-every", "0"}, {"--csq-every", "abc"}, {"--seed", "-1"},       {"--centre", "abc"},
      {"--split=yes"},      {"--publish-dir", ""},  {"--operator", "a\"b"}, {"positional"},
      {"--port-name", ""},  {"--port-name", "a/b"}, {"--port-name", ".."},
      {"--lose-rate", "1.5"},  {"--lose-rate", "-0.1"}, {"--lose-rate", "nan"},
      {"--lose-rate", "inf"},  {"--lose-rate", "0.5x"}, {"--double-rate", "2"},
      {"--double-rate", ""},   {"--lose-on", ""},       {"--reset-on", "@2"},
      {"--fault-log", ""},     {"--sim", ""},           {"--dump-state", ""},
      {"--maker", ""},         {"--maker", "a\r\nOK"},  {"--maker", std::string(65, 'x')},
      {"--imsi", "12a"},       {"--imsi", "12345"},     {"--imsi", "1234567890123456"},
      {"--iccid", "123"},      {"--iccid", "89 01"},    {"--unsolicited-in-listing", ""},
      {"--unsolicited-in-listing", "RING\r"},            {"--start-at-prompt=yes"},
      {"--ring-in-listing=x"}, {"--phonebook-without-plus=1"},
  };
  for (const auto& args : cases) {
    // Only the option name is printed on failure, so rows for the same option have to be told
    // apart by hand.
    EXPECT_THROW(ParseCommandLine(args), UsageError) << args[0];
  }
}

TEST(UnitsimCommandLine, HelpDocumentsTheOptionsAndTheFile) {
  const std::string help(HelpText());
  // The list is written out by hand, so a new option is checked against the help only after its
  // name is added here. Besides options it asks for the file's section names, the default port
  // name pattern and the signals.
  for (const char* text :
       {"--publish-dir",  "--sim",       "--demo",      "--dump-state", "--latency",
        "--line-rate",    "--split",     "--seed",      "--error-on",   "--cme-error-on",
        "--cms-error-on", "--silent-on", "--csq-every", "--creg",       "--garbage",
        "--signal",       "--operator",  "--centre",    "[phonebook]",  "[messages]",
        "sim-<pid>",      "SIGTERM",     "--port-name", "--lose-on",    "--lose-rate",
        "--double-rate",  "--reset-on",  "--fault-log", "kill -USR1",      "--phonebook-without-plus",
        "--unsolicited-in-listing",      "--ring-in-listing",           "--maker",
        "--imsi",         "--iccid",     "--start-at-prompt"}) {
    EXPECT_THAT(help, HasSubstr(text));
  }
}

}  // namespace
}  // namespace vardolin::unitsim
