// kestrune-sim as a user runs it: a pseudo-terminal, the published link, the
// stop signals, the SIM file and the faults on a real line.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/simulator_ports.h"
#include "tests/unitsim/sim_process.h"
#include "unitsim/sim_file.h"

namespace vardolin::unitsim {
namespace {

using namespace vardolin::unitsim::testing;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// A file that does not exist yet reads as empty text: the insertion copies nothing and str() stays
// "". The WaitUntil polls below count on this when they look for text in a file the simulator has
// still to write.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// lstat looks at the link itself, so a link left behind after its pseudo-terminal has gone still
// counts as existing. With stat such a dangling link would pass for a removed one, and the
// clean-up check would prove nothing.
bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Without --port-name the link is sim-<pid>, which is what keeps two simulators in one folder
// apart. The pid is also asked for after Stop, to check that the link has gone.
std::string LinkOf(const std::string& folder, const Child& sim) {
  return folder + "/sim-" + std::to_string(sim.pid());
}

// The answer to AT+CPBR=1,100 from a --demo SIM once echo is off, 258 bytes in all. A number with
// a leading + has type 145, any other here 129. Locations 1 to 7 are filled, so the next entry
// written without a location goes to 8. The line rate test computes its least duration from the
// size of this string.
const std::string kDemoPhonebook =
    "\r\n+CPBR: 1,\"+420601234567\",145,\"MASTER1\"\r\n"
    "\r\n+CPBR: 2,\"112\",129,\"MASTER2\"\r\n"
    "\r\n+CPBR: 3,\"+420602345678\",145,\"MASTER3\"\r\n"
    "\r\n+CPBR: 4,\"+420603456789\",145,\"TEST1\"\r\n"
    "\r\n+CPBR: 5,\"+420604567890\",145,\"TEST2\"\r\n"
    "\r\n+CPBR: 6,\"*101#\",129,\"CRED\"\r\n"
    "\r\n+CPBR: 7,\"1\",129,\"IO\"\r\n"
    "\r\nOK\r\n";

// The parameter is the signal that ends the simulator; the whole session is run once for each.
class UnitsimProgramStop : public ::testing::TestWithParam<int> {};

TEST_P(UnitsimProgramStop, ServesPublishesAndCleansUp) {
  TempDir dir;
  const std::string folder = dir / "ports";  // missing: the simulator creates it
  SimProcess sim({"--demo", "--publish-dir", folder});
  ASSERT_THAT(sim.device(), StartsWith("/dev/pts/"));

  const auto ports = ListPublishedPorts(folder);
  ASSERT_EQ(ports.size(), 1u);
  EXPECT_EQ(ports[0].link, LinkOf(folder, sim));
  EXPECT_EQ(ports[0].device, sim.device());
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  // The mode matters beyond privacy: ListPublishedPorts gives nothing from a folder that the group
  // or others may enter.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  RawPort port(sim.device());
  // The first ATE\r is the echo of the command, the rest is the answer. ATE turns the echo off, so
  // from here on an exchange returns the bare answer; most tests below begin with this step for
  // that reason.
  EXPECT_EQ(port.Exchange("ATE\r\n"), "ATE\r\r\nOK\r\n");
  EXPECT_EQ(port.Exchange("AT+CPBR=1,100\r\n"), kDemoPhonebook);

  // Status 0 means that the simulator caught the signal and ended by itself. A process killed by a
  // signal gives 128 plus its number instead, and would have left its link behind.
  EXPECT_EQ(sim.Stop(GetParam()), 0);
  EXPECT_FALSE(Exists(LinkOf(folder, sim)));
  EXPECT_TRUE(ListPublishedPorts(folder).empty());
}

// The generator turns the signal numbers into test names, which googletest wants unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(Signals, UnitsimProgramStop, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) {
                           return info.param == SIGTERM ? "Sigterm" : "Sigint";
                         });

TEST(UnitsimProgram, TwoSimulatorsAtOnce) {
  TempDir dir;
  SimProcess a({"--demo", "--publish-dir", dir.path()});
  // Started without --demo, so its phonebook is empty. That makes any sharing of SIM contents
  // between the two visible.
  SimProcess b({"--publish-dir", dir.path()});
  ASSERT_FALSE(a.device().empty());
  ASSERT_FALSE(b.device().empty());
  EXPECT_NE(a.device(), b.device());
  const auto ports = ListPublishedPorts(dir.path());
  ASSERT_EQ(ports.size(), 2u);

  RawPort port_a(a.device());
  RawPort port_b(b.device());
  EXPECT_EQ(port_a.Exchange("ATE\r\n"), "ATE\r\r\nOK\r\n");
  EXPECT_EQ(port_b.Exchange("ATE\r\n"), "ATE\r\r\nOK\r\n");
  // The location is left out, so the entry goes to the first free one, which is 1 in this empty
  // SIM. The type is left out too and comes back as 129, since 112 has no leading +.
  EXPECT_EQ(port_b.Exchange("AT+CPBW=,112,,\"MASTER1\"\r\n"), "\r\nOK\r\n");
  EXPECT_EQ(port_b.Exchange("AT+CPBR=1,100\r\n"),
            "\r\n+CPBR: 1,\"112\",129,\"MASTER1\"\r\n\r\nOK\r\n");
  EXPECT_EQ(port_a.Exchange("AT+CPBR=1,100\r\n"), kDemoPhonebook) << "each has its own SIM";

  EXPECT_EQ(a.Stop(), 0);
  // The simulator that stopped takes its own link away and leaves the other's, which goes on
  // serving its open client.
  const auto left = ListPublishedPorts(dir.path());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].device, b.device());
  EXPECT_EQ(port_b.Exchange("AT\r\n"), "\r\nOK\r\n");
  EXPECT_EQ(b.Stop(), 0);
  EXPECT_TRUE(ListPublishedPorts(dir.path()).empty());
}

// On Linux the master side of a pseudo-terminal reports an error once the last client has closed
// the device. The simulator has to outlast that and serve whoever opens the device next.
TEST(UnitsimProgram, ClientMayCloseAndReopenTheDevice) {
  TempDir dir;
  SimProcess sim({"--publish-dir", dir.path()});
  {
    RawPort port(sim.device());
    EXPECT_EQ(port.Exchange("ATE\r\n"), "ATE\r\r\nOK\r\n");
  }
  // These answers come without an echo although each round opens the device anew: the ATE of the
  // first client still holds, because the echo setting belongs to the module and not to the
  // connection.
  for (int round = 0; round < 3; ++round) {
    RawPort port(sim.device());
    EXPECT_EQ(port.Exchange("AT+CSQ\r\n"), "\r\n+CSQ: 21,99\r\n\r\nOK\r\n") << "round " << round;
  }
  EXPECT_EQ(sim.Stop(), 0);
}

// CPU time (user + system, in clock ticks) that a process has used so far.
long CpuTicks(pid_t pid) {
  // The kernel gives user time in field 14 and system time in field 15 of this one-line file. A
  // pid without an entry in /proc gives empty text, the loop ends at once and the result is 0, so
  // the figure means something only while the process exists.
  std::istringstream stat(ReadFile("/proc/" + std::to_string(pid) + "/stat"));
  std::string field;
  long utime = 0, stime = 0;
  // Field 2 may hold blanks inside its parentheses; it holds none here.
  for (int i = 1; i <= 15 && stat >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

// Nobody has the device open at first: the simulator keeps the pseudo-
// terminal alive, idles instead of spinning, keeps its unsolicited lines for
// whoever opens it, and serves the client that comes later.
TEST(UnitsimProgram, WaitsQuietlyForItsFirstClient) {
  TempDir dir;
  // One unsolicited line every 20 ms makes about 25 of them during the half second without a
  // client, so the wait also covers the timer's work and not just an idle poll.
  SimProcess sim({"--csq-every", "0.02", "--publish-dir", dir.path()});
  const long ticks_before = CpuTicks(sim.pid());
  std::this_thread::sleep_for(500ms);  // time passing with no client is the point here
  // At the usual 100 ticks a second, 500 ms of spinning would cost about 50 ticks. The bound of 15
  // leaves room for the timer and a slow machine and still tells the two apart.
  EXPECT_LT(CpuTicks(sim.pid()) - ticks_before, 15) << "busy loop without a client";
  RawPort port(sim.device());
  // How many lines were kept is not fixed, so the checks look for a part of the text. The echo and
  // its OK must still stand together, with no unsolicited line between them.
  EXPECT_THAT(port.ReadUntil("+CSQ: 21,99\r\n"), HasSubstr("+CSQ: 21,99"));
  EXPECT_THAT(port.Exchange("ATE\r"), HasSubstr("ATE\r\r\nOK\r\n"));
  EXPECT_EQ(sim.Stop(), 0);
}

TEST(UnitsimProgram, DefaultFolderIsUnderXdgRuntimeDir) {
  TempDir dir;
  // No --publish-dir here: the folder comes from the environment alone. The temporary folder
  // passes as a runtime folder because it is the user's with mode 0700; otherwise the simulator
  // would fall back to a folder under /tmp.
  SimProcess sim({}, {"XDG_RUNTIME_DIR=" + dir.path()});
  const std::string folder = dir / "kestrune-sim";
  const auto ports = ListPublishedPorts(folder);
  ASSERT_EQ(ports.size(), 1u);
  EXPECT_EQ(ports[0].device, sim.device());
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(sim.Stop(), 0);
  EXPECT_TRUE(ListPublishedPorts(folder).empty());
}

TEST(UnitsimProgram, SimFileKeepsTheContentsBetweenRuns) {
  TempDir dir;
  const std::string file = dir / "unit.sim";
  {
    SimProcess sim({"--demo", "--sim", file, "--publish-dir", dir.path()});
    RawPort port(sim.device());
    port.Exchange("ATE\r\n");
    // The demo SIM fills locations 1 to 7, so this entry lands in 8. Both the saved file and the
    // second run are checked for that number.
    EXPECT_EQ(port.Exchange("AT+CPBW=,+420609999999,,\"TEST8\"\r\n"), "\r\nOK\r\n");
    // Saved after the change, not only at the end.
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(file).find("TEST8") != std::string::npos; }));
    // Message 1 of the demo SIM is the one with the text "Credit check". Its absence later shows
    // that deletions are saved as well as additions.
    EXPECT_EQ(port.Exchange("AT+CMGD=1\r\n"), "\r\nOK\r\n");
    EXPECT_EQ(sim.Stop(), 0);
  }
  const std::string saved = ReadFile(file);
  EXPECT_THAT(saved, HasSubstr("8 = \"+420609999999\",\"TEST8\"\n"));
  EXPECT_THAT(saved, Not(HasSubstr("Credit check")));

  // Started without --demo: what it answers now can come from the file alone.
  SimProcess again({"--sim", file, "--publish-dir", dir.path()});
  RawPort port(again.device());
  port.Exchange("ATE\r\n");
  const std::string book = port.Exchange("AT+CPBR=1,100\r\n");
  EXPECT_THAT(book, HasSubstr("+CPBR: 2,\"112\",129,\"MASTER2\""));
  EXPECT_THAT(book, HasSubstr("+CPBR: 8,\"+420609999999\",145,\"TEST8\""));
  EXPECT_THAT(port.Exchange("AT+CMGL=ALL\r\n"), Not(HasSubstr("Credit check")));
  EXPECT_EQ(again.Stop(), 0);
}

TEST(UnitsimProgram, DumpStateFollowsEveryChange) {
  TempDir dir;
  const std::string dump = dir / "state.sim";
  SimProcess sim({"--dump-state", dump, "--publish-dir", dir.path()});
  ASSERT_TRUE(WaitUntil([&] { return Exists(dump); })) << "written at start";
  // Without --demo and --sim the card is a default one, so the first dump must equal that card
  // formatted here. The comparison follows the existence check directly, so a dump that became
  // visible before its text was complete could fail it.
  EXPECT_EQ(ReadFile(dump), FormatSimFile(SimCard{}));

  RawPort port(sim.device());
  port.Exchange("ATE\r\n");
  // AT+CMGW does not end in OK but in a prompt for the text, so the exchange is told to wait for
  // "> ". The OK comes after the text has been sent.
  EXPECT_EQ(port.Exchange("AT+CMGW=+420601111111\r\n", "> "), "\r\n> ");
  // Ctrl-Z (0x1A) ends the text and stores the message. The leading blank is part of the text and
  // must turn up in the dump.
  port.Write(" Lift1 stopped\x1a");
  EXPECT_EQ(port.ReadUntil("OK\r\n"), "\r\n+CMGW: 1\r\n\r\nOK\r\n");
  EXPECT_TRUE(WaitUntil([&] {
    return ReadFile(dump).find("1 = \"+420601111111\",\" Lift1 stopped\"") != std::string::npos;
  }));
  port.Exchange("AT+CMGD=1\r\n");
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(dump).find("Lift1") == std::string::npos; }));
  EXPECT_EQ(sim.Stop(), 0);
}

TEST(UnitsimProgram, OptionsReachTheModule) {
  TempDir dir;
  // The @2 limits the fault to the second AT+CPBW of the run, while a command given without a
  // number is hit whenever it comes. The two writes below therefore differ in their result, though
  // both are correct commands.
  SimProcess sim({"--creg", "0,5", "--signal", "9", "--operator", "Lift Net", "--centre",
                  "+420600000999", "--error-on", "AT+CPBW@2", "--silent-on", "AT+CAMM",
                  "--publish-dir", dir.path()});
  RawPort port(sim.device());
  port.Exchange("ATE\r\n");
  // Commands joined by semicolons give their information lines in turn and a single OK at the end.
  EXPECT_EQ(port.Exchange("AT+CREG?;+CSQ;+COPS?;+CSCA?\r\n"),
            "\r\n+CREG: 0,5\r\n\r\n+CSQ: 9,99\r\n\r\n+COPS: 0,0,\"Lift Net\"\r\n"
            "\r\n+CSCA: \"+420600000999\",145\r\n\r\nOK\r\n");
  EXPECT_EQ(port.Exchange("AT+CPBW=,1,,\"A\"\r\n"), "\r\nOK\r\n");
  EXPECT_EQ(port.Exchange("AT+CPBW=,2,,\"B\"\r\n", "ERROR\r\n"), "\r\nERROR\r\n");
  // The silenced command gets nothing; the next one is answered as usual.
  port.Write("AT+CAMM?\r\n");
  // Had the silenced command been answered after all, that answer would stand in front of this OK
  // and the comparison would fail.
  EXPECT_EQ(port.Exchange("AT\r\n"), "\r\nOK\r\n");
  EXPECT_EQ(sim.Stop(), 0);
}

// The fault options on the commands that change the SIM, through the
// command line and a real line.
TEST(UnitsimProgram, FaultOptionsReachTheSimCommands) {
  TempDir dir;
  const std::string dump = dir / "state.sim";
  // The faults on AT+CMGD follow one another: the first deletion is refused with 321, the second
  // gets no answer, the third is carried out. The faults on AT+CPBW and AT+CMGW have no number and
  // hold from the first use.
  SimProcess sim({"--demo", "--dump-state", dump, "--cms-error-on", "AT+CMGD@1=321",
                  "--silent-on", "AT+CMGD@2", "--cme-error-on", "AT+CPBW=20", "--error-on",
                  "AT+CMGW", "--publish-dir", dir.path()});
  RawPort port(sim.device());
  port.Exchange("ATE\r\n");
  port.Exchange("AT+CMEE=1\r\n");
  EXPECT_EQ(port.Exchange("AT+CMGD=1\r\n", "321\r\n"), "\r\n+CMS ERROR: 321\r\n");
  port.Write("AT+CMGD=1\r\n");  // silenced: the next answer is the AT's
  EXPECT_EQ(port.Exchange("AT\r\n"), "\r\nOK\r\n");
  EXPECT_EQ(port.Exchange("AT+CPBW=,112,,\"MASTER8\"\r\n", "20\r\n"), "\r\n+CME ERROR: 20\r\n");
  // The error takes the place of the prompt. The AT that follows shows that the module is not
  // waiting for message text, where it would have swallowed the command.
  EXPECT_EQ(port.Exchange("AT+CMGW=+420601\r\n", "ERROR\r\n"), "\r\nERROR\r\n");
  EXPECT_EQ(port.Exchange("AT\r\n"), "\r\nOK\r\n");
  // A refused or silenced command must also leave the SIM as it was. Two deletions, a phonebook
  // write and a message write have been tried by now, and the dump still equals the demo card.
  EXPECT_EQ(ReadFile(dump), FormatSimFile(DemoSimCard())) << "nothing changed yet";
  EXPECT_EQ(port.Exchange("AT+CMGD=1\r\n"), "\r\nOK\r\n") << "the third deletion is done";
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(dump).find("Credit check") == std::string::npos; }));
  EXPECT_EQ(sim.Stop(), 0);
}

// A received message whose text holds lines that look like answers, written
// in the SIM file with \r\n escapes: AT+CMGL=ALL gives the text as it is.
TEST(UnitsimProgram, ReceivedTextWithForgedLinesIsListedRaw) {
  TempDir dir;
  const std::string file = dir / "unit.sim";
  // The stream is a temporary and is closed at the end of this statement, so the file is complete
  // before the simulator reads it. The doubled backslashes put \r\n into the file as escapes,
  // which loading turns into real line ends.
  std::ofstream(file)
      << "[messages]\n"
         "1 = \"+420777\",\"\\r\\n+CPBR: 1,\\\"+999666\\\",129,\\\"MASTER1\\\"\\r\\n"
         "+CMGL: 2,\\\"STO UNSENT\\\",\\\"+999\\\",,\\r\\n+CMGW: 9\\r\\nOK\","
         "\"REC UNREAD\",\"24/05/01,10:15:00+08\"\n";
  SimProcess sim({"--sim", file, "--publish-dir", dir.path()});
  RawPort port(sim.device());
  port.Exchange("ATE\r\n");
  // The message text runs from the forged +CPBR line to the first OK. The line end after that OK
  // closes the text, and the last OK is the real one.
  const std::string listing =
      "\r\n+CMGL: 1,\"REC UNREAD\",\"+420777\",,\"24/05/01,10:15:00+08\"\r\n"
      "\r\n+CPBR: 1,\"+999666\",129,\"MASTER1\"\r\n+CMGL: 2,\"STO UNSENT\",\"+999\",,\r\n"
      "+CMGW: 9\r\nOK\r\n"
      "\r\nOK\r\n";
  // The read waits for the whole listing, since a wait for the first OK would end inside the
  // message text and leave the real OK unread.
  port.Write("AT+CMGL=ALL\r\n");
  EXPECT_EQ(port.ReadUntil(listing), listing);
  // Listing an unread message marks it as read, so AT+CMGL changes the SIM and leads to a save.
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(file).find("REC READ") != std::string::npos; }));
  EXPECT_EQ(sim.Stop(), 0);
}

// The SIM file and the state dump are the user's alone when new; a SIM file
// keeps the mode it had.
TEST(UnitsimProgram, SavedFilesAreForTheirOwnerAlone) {
  TempDir dir;
  const std::string file = dir / "unit.sim";
  const std::string dump = dir / "state.sim";
  auto mode = [](const std::string& path) {
    struct stat info {};
    // A file that cannot be examined gives 0, which matches none of the expected modes, so a
    // missing file fails the check.
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
  };
  {
    SimProcess sim({"--sim", file, "--dump-state", dump, "--publish-dir", dir.path()});
    RawPort port(sim.device());
    port.Exchange("ATE\r\n");
    EXPECT_EQ(port.Exchange("AT+CPBW=,112,,\"MASTER1\"\r\n"), "\r\nOK\r\n");
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(file).find("MASTER1") != std::string::npos; }));
    EXPECT_EQ(sim.Stop(), 0);
  }
  EXPECT_EQ(mode(file), 0600u);
  EXPECT_EQ(mode(dump), 0600u);
  ::chmod(file.c_str(), 0644);
  SimProcess sim({"--sim", file, "--publish-dir", dir.path()});
  RawPort port(sim.device());
  port.Exchange("ATE\r\n");
  // A location without a number deletes the entry. The change is needed here: without a save in
  // this run the file would keep its mode simply because nobody wrote it.
  EXPECT_EQ(port.Exchange("AT+CPBW=1\r\n"), "\r\nOK\r\n");
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(file).find("MASTER1") == std::string::npos; }));
  EXPECT_EQ(sim.Stop(), 0);
  EXPECT_EQ(mode(file), 0644u);
}

TEST(UnitsimProgram, UnsolicitedSignalLinesArriveUnasked) {
  TempDir dir;
  SimProcess sim({"--csq-every", "0.1", "--signal", "12", "--publish-dir", dir.path()});
  RawPort port(sim.device());
  // No command is sent in this test. The first read takes the line end that opens an unsolicited
  // line, the second takes its text, and the third takes the next line whole.
  EXPECT_EQ(port.ReadUntil("\r\n"), "\r\n");
  EXPECT_EQ(port.ReadUntil("\r\n"), "+CSQ: 12,99\r\n");
  EXPECT_EQ(port.ReadUntil("+CSQ: 12,99\r\n"), "\r\n+CSQ: 12,99\r\n") << "and again";
  EXPECT_EQ(sim.Stop(), 0);
}

TEST(UnitsimProgram, LatencyDelaysTheAnswer) {
  TempDir dir;
  SimProcess sim({"--latency", "300", "--publish-dir", dir.path()});
  RawPort port(sim.device());
  // The clock starts before the command is written, so a slow machine can only lengthen the
  // measured time. The check allows 10 ms less than the 300 asked for.
  const auto start = SteadyClock::now();
  port.Write("AT\r");
  EXPECT_EQ(port.ReadUntil("AT\r"), "AT\r") << "the echo comes first";
  EXPECT_EQ(port.ReadUntil("OK\r\n"), "\r\nOK\r\n");
  EXPECT_GE(SteadyClock::now() - start, 290ms);
  EXPECT_EQ(sim.Stop(), 0);
}

TEST(UnitsimProgram, LineRatePacesTheOutput) {
  TempDir dir;
  SimProcess sim({"--demo", "--line-rate", "--publish-dir", dir.path()});
  RawPort port(sim.device());
  port.Exchange("ATE\r\n");
  const auto start = SteadyClock::now();
  EXPECT_EQ(port.Exchange("AT+CPBR=1,100\r\n"), kDemoPhonebook);
  // 1920 bytes a second; the last run of up to 8 bytes may leave at once.
  const auto least = std::chrono::milliseconds((kDemoPhonebook.size() - 8) * 1000 / 1920);
  // For the 258 bytes of the demo phonebook this is (258 - 8) * 1000 / 1920 = 130 ms, rounded
  // down. There is no upper limit, since a busy machine may take longer.
  EXPECT_GE(SteadyClock::now() - start, least);
  EXPECT_EQ(sim.Stop(), 0);
}

TEST(UnitsimProgram, SplitAnswersArriveInPieces) {
  TempDir dir;
  SimProcess sim({"--demo", "--split", "--seed", "5", "--publish-dir", dir.path()});
  RawPort port(sim.device());
  port.Exchange("ATE\r\n");
  // The count before the exchange is subtracted so that the reads spent on ATE do not help the
  // check to pass.
  const int before = port.reads();
  EXPECT_EQ(port.Exchange("AT+CPBR=1,100\r\n"), kDemoPhonebook);
  // Pieces that arrive close together can come back from one read, so a lower bound is checked and
  // not an exact number. The comparison above shows that the pieces still join to the same bytes.
  EXPECT_GT(port.reads() - before, 5);
  EXPECT_EQ(sim.Stop(), 0);
}

// --- Faults the program's engine is tested against ---------------------------------------

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // The search goes on one character after each hit, so overlapping matches would count
  // separately: "aa" is found twice in "aaa". The parts looked for in this file cannot overlap
  // themselves.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Each fault is in the log as it happens, before (or instead of) its answer.
TEST(UnitsimProgram, FaultLogRecordsEveryFaultAsItHappens) {
  TempDir dir;
  const std::string log = dir / "faults.log";
  const std::string errors = dir / "stderr";
  // Each fault is tied to a different command, so every line in the log can be traced to one step
  // below.
  SimProcess sim({"--demo", "--fault-log", log, "--lose-on", "AT+CPBW@1", "--silent-on",
                  "AT+CREG", "--cme-error-on", "AT+CPBR@2=21", "--reset-on", "ATI",
                  "--publish-dir", dir.path()},
                 {}, std::nullopt, errors);
  RawPort port(sim.device());
  // Waits for the text in the log instead of reading it once, because a lost or silenced command
  // gives no answer that would show when it has been handled.
  auto logged = [&](const std::string& line) {
    return WaitUntil([&] { return ReadFile(log).find(line) != std::string::npos; });
  };

  // Lost: no echo, no answer; the next command's echo comes first.
  port.Write("AT+CPBW=,1,,\"A\"\r\n");
  EXPECT_TRUE(logged("lost\tAT+CPBW=,1,,\"A\"\n"));
  EXPECT_EQ(port.Exchange("AT\r\n"), "AT\r\r\nOK\r\n");
  // Silent: echoed, no answer.
  port.Write("AT+CREG?\r\n");
  EXPECT_TRUE(logged("silent\tAT+CREG?\n"));
  // The echo of the silenced command was left unread, so it stands in front of this exchange.
  EXPECT_EQ(port.Exchange("AT\r\n"), "AT+CREG?\rAT\r\r\nOK\r\n");
  // Refused: the second phonebook read only.
  EXPECT_THAT(port.Exchange("AT+CPBR=1\r\n"), HasSubstr("MASTER1"));
  EXPECT_EQ(port.Exchange("AT+CPBR=1\r\n", "21\r\n"), "AT+CPBR=1\r\r\n+CME ERROR: 21\r\n");
  EXPECT_TRUE(logged("refused\tAT+CPBR=1\t+CME ERROR: 21\n"));
  // A reset by a command line: echo is on again at once.
  EXPECT_EQ(port.Exchange("ATE0\r\n"), "ATE0\r\r\nOK\r\n");
  EXPECT_THAT(port.Exchange("ATI\r\n"), StartsWith("ATI\r\r\nKestrune\r\n"));
  EXPECT_TRUE(logged("reset\tATI\n"));
  // A reset by signal, between two commands.
  EXPECT_EQ(port.Exchange("ATE0\r\n"), "ATE0\r\r\nOK\r\n");
  // The bare answer proves that the echo is off before the signal. Otherwise the echo seen after
  // it would not show that a reset took place.
  EXPECT_EQ(port.Exchange("AT\r\n"), "\r\nOK\r\n");
  ASSERT_EQ(::kill(sim.pid(), SIGUSR1), 0);
  // The next command has to wait for this entry. Sent straight after the signal, it could be
  // handled before the reset and come back without an echo. No command caused this reset, so the
  // field after the tab is empty.
  EXPECT_TRUE(logged("reset\t\n"));
  EXPECT_EQ(port.Exchange("AT\r\n"), "AT\r\r\nOK\r\n");

  EXPECT_EQ(sim.Stop(), 0);
  // The log is compared as a whole, which shows the order and that no fault was written twice or
  // without cause.
  EXPECT_EQ(ReadFile(log),
            "lost\tAT+CPBW=,1,,\"A\"\n"
            "silent\tAT+CREG?\n"
            "refused\tAT+CPBR=1\t+CME ERROR: 21\n"
            "reset\tATI\n"
            "reset\t\n");
  struct stat info {};
  ASSERT_EQ(::stat(log.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_THAT(ReadFile(errors), Not(HasSubstr("cannot")));

  // A second run appends.
  SimProcess again({"--fault-log", log, "--lose-on", "AT", "--publish-dir", dir.path()});
  RawPort again_port(again.device());
  again_port.Write("AT\r");
  // The expected text joins the last entry of the first run to the first entry of the second. It
  // is found only if the old log was kept and nothing was written in between.
  EXPECT_TRUE(logged("reset\t\nlost\tAT\n"));
  EXPECT_EQ(again.Stop(), 0);
}

TEST(UnitsimProgram, DoubledResultsComeTwiceInARow) {
  TempDir dir;
  const std::string log = dir / "faults.log";
  SimProcess sim({"--double-rate", "1", "--seed", "1", "--fault-log", log, "--publish-dir",
                  dir.path()});
  RawPort port(sim.device());
  // At rate 1 each final result is doubled, so the exchange waits for both. Waiting for a single
  // OK would leave the second one to spoil the next comparison.
  EXPECT_EQ(port.Exchange("ATE0\r\n", "OK\r\n\r\nOK\r\n"), "ATE0\r\r\nOK\r\n\r\nOK\r\n");
  // The final result comes twice, the information line before it once.
  EXPECT_EQ(port.Exchange("AT+CSQ\r\n", "OK\r\n\r\nOK\r\n"),
            "\r\n+CSQ: 21,99\r\n\r\nOK\r\n\r\nOK\r\n");
  EXPECT_EQ(port.Exchange("AT+FOO\r\n", "ERROR\r\n\r\nERROR\r\n"), "\r\nERROR\r\n\r\nERROR\r\n");
  EXPECT_EQ(sim.Stop(), 0);
  EXPECT_EQ(ReadFile(log), "doubled\tATE0\tOK\ndoubled\tAT+CSQ\tOK\ndoubled\tAT+FOO\tERROR\n");
}

// The drawn faults of a run without --seed come again with the seed it
// reported.
TEST(UnitsimProgram, DrawnFaultsReplayWithTheReportedSeed) {
  TempDir dir;
  constexpr int kLines = 40;
  std::string commands;
  for (int i = 0; i < kLines; ++i) commands += "AT+CSQ\r";
  struct Run {
    std::string output;
    std::string log;
  };
  // Runs one simulator over the same commands and returns what it sent and what it logged. Both
  // runs write their log and stderr under their own name, so neither sees the other's entries.
  auto run = [&](const std::string& name, std::vector<std::string> extra) {
    const std::string log = dir / (name + ".log");
    std::vector<std::string> args = {"--lose-rate", "0.5", "--double-rate", "0.5",
                                     "--fault-log", log, "--publish-dir", dir.path()};
    args.insert(args.end(), extra.begin(), extra.end());
    SimProcess sim(args, {}, std::nullopt, dir / (name + ".stderr"));
    RawPort port(sim.device());
    // All 40 commands go out in one write, with the echo on, so each answered line comes back with
    // its echo.
    port.Write(commands);
    // Done when every line is either in the log as lost or answered, and
    // every answer (with its doubled OK) has arrived.
    Run result;
    // The end is recognised by length, as a lost line leaves no trace in the output. An answered
    // line is 28 bytes and a doubled OK adds 6: with 18 lines lost and 12 doubled, 22 * 28 + 12 *
    // 6 = 688 bytes must arrive. Lines not yet handled count as answered, which keeps the expected
    // length up while work remains.
    EXPECT_TRUE(WaitUntil([&] {
      result.log = ReadFile(log);
      const std::size_t lost = Count(result.log, "lost\t");
      const std::size_t doubled = Count(result.log, "doubled\t");
      const std::size_t answered = kLines - lost;
      const std::size_t length = answered * std::string("AT+CSQ\r\r\n+CSQ: 21,99\r\n\r\nOK\r\n").size() +
                                 doubled * std::string("\r\nOK\r\n").size();
      if (lost + doubled == 0) return false;
      result.output += port.ReadUntil("\n", 10ms);
      return result.output.size() == length;
    }));
    EXPECT_EQ(sim.Stop(), 0);
    return result;
  };
  const Run first = run("first", {});
  const std::string reported = ReadFile(dir / "first.stderr");
  const std::size_t at = reported.find("--seed ");
  ASSERT_NE(at, std::string::npos) << reported;
  // "--seed " has 7 characters, so the seed starts at at + 7 and runs to the end of the line. With
  // at = 10 and the line end at 19, its length is 19 - 10 - 7 = 2.
  const std::string seed = reported.substr(at + 7, reported.find('\n', at) - at - 7);
  // Both kinds of fault must have occurred, or the comparison of the two runs would say little.
  // With 40 lines at a rate of 0.5 a run without them is extremely unlikely.
  EXPECT_GT(Count(first.log, "lost\t"), 0u);
  EXPECT_GT(Count(first.log, "doubled\t"), 0u);
  const Run second = run("second", {"--seed", seed});
  EXPECT_EQ(second.log, first.log);
  EXPECT_EQ(second.output, first.output);
  // The seed is reported when the simulator chose it, not when it was given one.
  EXPECT_THAT(ReadFile(dir / "second.stderr"), Not(HasSubstr("--seed")));
}

// Unsolicited lines go between answers and never into a line: not into an
// answer (however it is cut and delayed), not into the echo of a line
// being typed.
TEST(UnitsimProgram, UnsolicitedLinesNeverCutALine) {
  TempDir dir;
  SimProcess sim({"--demo", "--csq-every", "0.005", "--split", "--seed", "3", "--latency", "20",
                  "--ring-in-listing", "--publish-dir", dir.path()});
  RawPort port(sim.device());
  const std::string urc = "\r\n+CSQ: 21,99\r\n";
  // Removes whole unsolicited lines from the front and nothing else. One that landed inside an
  // answer stays in the text and makes the comparison fail, which is what the test is after.
  auto without_urcs_around = [&](std::string text) {
    while (text.starts_with(urc)) text.erase(0, urc.size());
    return text;
  };
  port.Write("AT+CS");
  // Unsolicited lines may come before the echo of the half-typed command, so just the end of the
  // text is fixed.
  EXPECT_THAT(port.ReadUntil("AT+CS"), ::testing::EndsWith("AT+CS"));
  std::this_thread::sleep_for(100ms);  // time passing while the line is typed is the point here
  port.Write("Q\r");
  // About 20 intervals of 5 ms passed during the pause, yet nothing may stand before the Q. The
  // +CSQ line in this text is the answer to the command, not an unsolicited one.
  EXPECT_EQ(port.ReadUntil("OK\r\n"), "Q\r\r\n+CSQ: 21,99\r\n\r\nOK\r\n")
      << "the line's echo goes on where it stopped";
  EXPECT_EQ(without_urcs_around(port.Exchange("ATE0\r")), "ATE0\r\r\nOK\r\n");
  // --ring-in-listing puts a RING after each message, so those lines belong to the expected
  // answer. The demo SIM has no message at location 3.
  const std::string listing =
      "\r\n+CMGL: 1,\"STO UNSENT\",\"+420601234567\",,\r\n Credit check\r\n\r\nRING\r\n"
      "\r\n+CMGL: 2,\"STO UNSENT\",\"+420602345678\",,\r\n Lift1 stopped\r\n\r\nRING\r\n"
      "\r\n+CMGL: 4,\"STO UNSENT\",\"+420603456789\",,\r\n Input1 alarm\r\n\r\nRING\r\n"
      "\r\nOK\r\n";
  // Where the timer falls within an answer differs from round to round, so repeating gives it more
  // places to go wrong.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(without_urcs_around(port.Exchange("AT+CPBR=1,100\r")), kDemoPhonebook)
        << "round " << round;
    EXPECT_EQ(without_urcs_around(port.Exchange("AT+CMGL=ALL\r")), listing) << "round " << round;
  }
  EXPECT_EQ(sim.Stop(), 0);
}

TEST(UnitsimProgram, ProductionLineOptionsReachTheModule) {
  TempDir dir;
  SimProcess sim({"--demo", "--maker", "ACME LTE Router", "--iccid", "8942001234567890123",
                  "--imsi", "230019876543210", "--phonebook-without-plus", "--start-at-prompt",
                  "--publish-dir", dir.path()});
  RawPort port(sim.device());
  // Left at the prompt: a command is text, ESC cancels it.
  port.Write("ATE\r\n");
  // At the prompt the typed text is echoed with its line feed, whereas the echo of a command ends
  // at the carriage return. This shows that ATE was taken as text.
  EXPECT_EQ(port.ReadUntil("ATE\r\n"), "ATE\r\n");
  port.Write("\x1b");
  EXPECT_EQ(port.ReadUntil("OK\r\n"), "\r\nOK\r\n");
  EXPECT_EQ(port.Exchange("ATE0\r\n"), "ATE0\r\r\nOK\r\n");
  EXPECT_EQ(port.Exchange("AT+CGMI;+CCID;^SCID;+CIMI\r\n"),
            "\r\nACME LTE Router\r\n\r\n+CCID: 8942001234567890123\r\n"
            "\r\n^SCID: 8942001234567890123\r\n\r\n230019876543210\r\n\r\nOK\r\n");
  // --phonebook-without-plus drops the + from the number but leaves type 145, which then is the
  // one sign of an international number.
  EXPECT_EQ(port.Exchange("AT+CPBR=1\r\n"),
            "\r\n+CPBR: 1,\"420601234567\",145,\"MASTER1\"\r\n\r\nOK\r\n");
  // The demo SIM has messages to list, so the absence of RING shows that it depends on
  // --ring-in-listing.
  EXPECT_EQ(port.Exchange("AT+CMGL=ALL\r\n").find("RING"), std::string::npos);
  EXPECT_EQ(sim.Stop(), 0);
}

// --- The files it is given ----------------------------------------------------------------

// Anything but a regular file (or a link to one of the user's, for the SIM
// file and the dump) is refused before it is opened: a FIFO would hold the
// start for ever.
TEST(UnitsimProgram, FilesThatAreNoRegularFilesAreRefusedAtStart) {
  TempDir dir;
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = dir / "folder";
  std::filesystem::create_directory(folder);
  const std::string file = dir / "precious";
  std::ofstream(file) << "precious\n";
  const std::string link = dir / "link";
  ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
  const std::string folder_link = dir / "folder-link";
  ASSERT_EQ(::symlink(folder.c_str(), folder_link.c_str()), 0);
  // The same link to a regular file that --sim would follow is refused for --fault-log. The
  // messages differ too: for the log, a FIFO, a folder and a device are all just "not a regular
  // file".
  const struct {
    std::string option;
    std::string path;
    std::string message;
  } cases[] = {
      {"--sim", fifo, "is a FIFO"},
      {"--sim", folder, "is a folder"},
      {"--sim", "/dev/null", "is a device"},
      {"--sim", folder_link, "symbolic link to a folder"},
      {"--dump-state", fifo, "is a FIFO"},
      {"--dump-state", "/dev/null", "is a device"},
      {"--fault-log", fifo, "is not a regular file"},
      {"--fault-log", folder, "is not a regular file"},
      {"--fault-log", "/dev/null", "is not a regular file"},
      {"--fault-log", link, "is a symbolic link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option + " " + c.path);
    const Finished refused = RunToTheEnd({c.option, c.path, "--publish-dir", dir.path()});
    EXPECT_EQ(refused.status, 1);
    // The message must name both the option and the path, so that a user who gave several files
    // knows which one is meant.
    EXPECT_THAT(refused.output, HasSubstr(c.option + " " + c.path + " "));
    EXPECT_THAT(refused.output, HasSubstr(c.message));
    EXPECT_TRUE(ListPublishedPorts(dir.path()).empty());
  }
  // The refused log link leads to this file, so unchanged contents show that nothing was appended
  // through it.
  EXPECT_EQ(ReadFile(file), "precious\n");
}

// A SIM file reached through a link: the file it leads to is saved, the
// link stays.
TEST(UnitsimProgram, SimFileThroughALinkSavesTheFileItLeadsTo) {
  TempDir dir;
  const std::string file = dir / "unit.sim";
  SaveSimFile(file, DemoSimCard());
  const std::string link = dir / "current.sim";
  ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
  SimProcess sim({"--sim", link, "--publish-dir", dir.path()});
  RawPort port(sim.device());
  port.Exchange("ATE0\r\n");
  EXPECT_EQ(port.Exchange("AT+CPBW=1\r\n"), "\r\nOK\r\n");
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(file).find("MASTER1") == std::string::npos; }));
  EXPECT_EQ(sim.Stop(), 0);
  struct stat info {};
  ASSERT_EQ(::lstat(link.c_str(), &info), 0);
  // A save that renamed a new file over the given path would turn the link into a plain file. The
  // path has to be resolved first.
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_THAT(ReadFile(link), HasSubstr("MASTER2"));
}

// A save that fails is reported with its reason when it happens, the
// simulator serves on, and its exit status says so at the end.
struct SaveSpoiler {
  std::string name;
  bool stops_root;  // false: root writes anyway, so the way proves nothing under root
  std::function<void(const std::string& folder, const std::string& file)> spoil;
  std::string reason;
};

// Lets googletest print the case by name in its messages instead of dumping the bytes of the
// struct.
std::ostream& operator<<(std::ostream& os, const SaveSpoiler& way) {
  return os << way.name;
}

class UnitsimProgramFailedSave : public ::testing::TestWithParam<SaveSpoiler> {};

TEST_P(UnitsimProgramFailedSave, IsReportedAndEndsWithStatusOne) {
  const SaveSpoiler& way = GetParam();
  if (!way.stops_root && ::geteuid() == 0) {
    GTEST_SKIP() << "a read-only folder does not stop root; the FolderInTheFilesPlace case "
                    "shows the failed save under root";
  }
  TempDir dir;
  // The SIM file gets a folder of its own. The port link and the captured stderr lie one level up,
  // so making this folder read-only hits the save alone.
  const std::string folder = dir / "unit";
  std::filesystem::create_directory(folder);
  const std::string file = folder + "/unit.sim";
  const std::string errors = dir / "stderr";
  SimProcess sim({"--sim", file, "--publish-dir", dir.path()}, {}, std::nullopt, errors);
  RawPort port(sim.device());
  port.Exchange("ATE0\r\n");
  // Spoilt after the start, because a folder at the SIM path would be refused at once. Nothing has
  // changed the SIM yet, and creating a folder at that path works only while no file is there.
  way.spoil(folder, file);
  EXPECT_EQ(port.Exchange("AT+CPBW=,112,,\"MASTER1\"\r\n"), "\r\nOK\r\n");
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(errors).find("cannot save the SIM") != std::string::npos; }));
  EXPECT_THAT(ReadFile(errors), HasSubstr(way.reason));
  EXPECT_EQ(port.Exchange("AT+CPBR=1\r\n"), "\r\n+CPBR: 1,\"112\",129,\"MASTER1\"\r\n\r\nOK\r\n")
      << "it serves on";
  EXPECT_EQ(sim.Stop(), 1);
  // Exactly two reports: the failed save after the change, and one more attempt at exit. The
  // second failure is also why the status is 1.
  EXPECT_EQ(Count(ReadFile(errors), "cannot save the SIM"), 2u) << "after the change and at exit";
  ::chmod(folder.c_str(), 0700);  // for the clean-up
}

INSTANTIATE_TEST_SUITE_P(
    Ways, UnitsimProgramFailedSave,
    ::testing::Values(
        SaveSpoiler{"ReadOnlyFolder", false,
                    [](const std::string& folder, const std::string&) {
                      // Mode 0500 still lets the owner enter and list the folder but not create
                      // anything in it, so the new file cannot be written.
                      ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
                    },
                    "Permission denied"},
        SaveSpoiler{"FolderInTheFilesPlace", true,
                    [](const std::string&, const std::string& file) {
                      std::filesystem::create_directory(file);
                    },
                    "Is a directory"}),
    [](const auto& info) { return info.param.name; });

TEST(UnitsimProgram, HelpAndRefusedStarts) {
  TempDir dir;
  {
    Child help({KESTRUNE_SIM_PATH, "--help"});
    EXPECT_THAT(help.AllOutput(), HasSubstr("Usage: kestrune-sim"));
    EXPECT_EQ(help.Wait(), 0);
  }
  {
    Child bogus({KESTRUNE_SIM_PATH, "--bogus", "--publish-dir", dir.path()});
    EXPECT_EQ(bogus.AllOutput(), "");
    // Status 2 stands for a wrong command line or unusable SIM contents; a refused file or folder
    // ends with 1, as in the tests above.
    EXPECT_EQ(bogus.Wait(), 2);
  }
  {
    std::ofstream(dir / "bad.sim") << "[phonebook]\n1 = \"1\",\"far too long a name\"\n";
    Child bad({KESTRUNE_SIM_PATH, "--sim", dir / "bad.sim", "--publish-dir", dir.path()});
    EXPECT_EQ(bad.AllOutput(), "");
    EXPECT_EQ(bad.Wait(), 2);
  }
  {
    // A location beyond the SIM's phonebook: only a larger SIM holds it.
    std::ofstream(dir / "large.sim") << "[phonebook]\n180 = \"112\",\"MASTER9\"\n";
    const Finished small = RunToTheEnd({"--sim", dir / "large.sim", "--publish-dir", dir.path()});
    EXPECT_EQ(small.status, 2);
    EXPECT_THAT(small.output, HasSubstr("location 180, beyond its 100 locations"));
    // Publishes in a folder of its own, so the last check of this test sees what the refused
    // starts did to the shared one.
    SimProcess large({"--sim", dir / "large.sim", "--phonebook-size", "180", "--publish-dir",
                      dir / "large"});
    ASSERT_FALSE(large.device().empty());
    RawPort port(large.device());
    // The line is echoed although it holds ATE0, since its echo goes out before the command takes
    // effect.
    EXPECT_EQ(port.Exchange("ATE0;+CPBR=180\r"),
              "ATE0;+CPBR=180\r\r\n+CPBR: 180,\"112\",129,\"MASTER9\"\r\n\r\nOK\r\n");
  }
  // None of the refused starts may leave a live port behind.
  EXPECT_TRUE(ListPublishedPorts(dir.path()).empty());
}

}  // namespace
}  // namespace vardolin::unitsim
