// vardolin-provision as a station on a production line, and as the
// technician sees it on a terminal: units come and go (simulators started
// and stopped one after another by the test), each is set up as it
// appears, its verdict shown and its row added to the day's report, and a
// program runs after each with the row in its environment; Ctrl+C ends the
// shift with a summary. On a small terminal the failures stay on screen.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <ctime>

#include "tests/provision/program_bench.h"

namespace vardolin::provision {
namespace {

using namespace vardolin::provision::testing;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char day[16];
  std::strftime(day, sizeof day, "%Y-%m-%d", &local);
  return day;
}

// A program run after each unit: /bin/sh writing what it was given to a
// file (the station itself starts it without a shell).
std::vector<std::string> Recorder(const std::string& file) {
  return {"/bin/sh", "-c",
          "printf '%s %s %s\\n' \"$VARDOLIN_RESULT\" \"$VARDOLIN_UNIT\" \"$1\" >> \"$0\"; "
          "printf '%s\\n' \"$VARDOLIN_ROW_CSV\" >> \"$0.rows\"",
          file};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

TEST(ProvisionStation, SetsUpEachUnitAsItComesAndEndsTheShiftWithASummary) {
  Bench bench;
  ASSERT_EQ(::mkdir(bench.path("ports").c_str(), 0700), 0);
  std::vector<std::string> args = {"--station", "--all-simulators", "--report",
                                   bench.path("line-{date}.csv"), "--on-pass"};
  for (const std::string& arg : Recorder(bench.path("hooks.txt"))) args.push_back(arg);
  args.insert(args.end(), {"pass", ";", "--on-fail"});
  for (const std::string& arg : Recorder(bench.path("hooks.txt"))) args.push_back(arg);
  args.insert(args.end(), {"fail", ";"});
  Child& station = bench.Start(args);
  std::string output = WaitForOutput(station, "waiting for units on any kestrune-sim");
  ASSERT_THAT(output, HasSubstr("Ctrl+C ends the shift"));

  // One unit at a time: plugged in, set up, taken away.
  bench.AddUnit("first");
  output = WaitForOutput(station, "PASS COM");
  ASSERT_THAT(output, HasSubstr("PASS COM")) << output;
  EXPECT_THAT(output, HasSubstr("(" + bench.device("first") + "): verified"));
  bench.StopUnit("first", SIGTERM);
  output = WaitForOutput(station, "unit 1 taken away; waiting for the next unit");
  ASSERT_THAT(output, HasSubstr("unit 1 taken away")) << output;

  bench.AddUnit("second", {"--error-on", "AT+CPBW@2"});
  output = WaitForOutput(station, "FAIL COM");
  ASSERT_THAT(output, HasSubstr("FAIL COM")) << output;
  EXPECT_THAT(output, HasSubstr("failed: MASTER2 refused: ERROR"));
  bench.StopUnit("second", SIGTERM);
  output = WaitForOutput(station, "unit 2 taken away");

  // Two at once, on two ports.
  bench.AddUnit("third");
  bench.AddUnit("fourth", {"--split", "--seed", "9"});
  ASSERT_TRUE(WaitUntil([&] {
    output = station.AllOutput(std::chrono::milliseconds(20));
    return Lines(ReadFile(bench.path("hooks.txt"))).size() >= 4;
  })) << output;
  // A unit still plugged in is not set up again.
  ::kill(station.pid(), SIGINT);
  output = station.AllOutput(kRunDeadline);
  EXPECT_EQ(station.Wait(), 1) << output;
  EXPECT_THAT(output, ::testing::ContainsRegex(
                          "Shift ended \\(Ctrl\\+C\\) after [0-9.]+ s: 4 units: 3 verified, 1 "
                          "failed, 0 interrupted\\.\nFAIL unit 2 COM[0-9]+ \\(" +
                          bench.device("second") + "\\): MASTER2 refused: ERROR\n"));
  EXPECT_THAT(output, HasSubstr("Report: " + bench.path("line-" + Today() + ".csv")));

  // The day's report, a row per unit, in the order they ended.
  const std::string report = bench.path("line-" + Today() + ".csv");
  const std::vector<Row> rows = CsvRows(ReadFile(report));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].at("simulator"), bench.path("ports/first"));
  EXPECT_EQ(rows[0].at("result"), "verified");
  EXPECT_EQ(rows[1].at("simulator"), bench.path("ports/second"));
  EXPECT_EQ(rows[1].at("result"), "failed");
  for (const Row& row : {rows[2], rows[3]}) {
    EXPECT_THAT(row.at("simulator"),
                ::testing::AnyOf(bench.path("ports/third"), bench.path("ports/fourth")));
    EXPECT_EQ(row.at("result"), "verified");
  }
  EXPECT_EQ(PhonebookOf(bench.Sim("fourth")), ExpectedPhonebook());

  // The programs: one run per unit, in that order, each with its unit's row.
  const std::vector<std::string> hooks = Lines(ReadFile(bench.path("hooks.txt")));
  ASSERT_EQ(hooks.size(), 4u);
  EXPECT_EQ(hooks[0], "verified 1 pass");
  EXPECT_EQ(hooks[1], "failed 2 fail");
  EXPECT_THAT(hooks[2], ::testing::EndsWith(" pass"));
  EXPECT_THAT(hooks[3], ::testing::EndsWith(" pass"));
  const std::vector<std::string> given = Lines(ReadFile(bench.path("hooks.txt.rows")));
  std::vector<std::string> written;
  for (const std::string& line : Lines(ReadFile(report))) {
    written.push_back(line.substr(0, line.size() - 1));  // without its CR
  }
  ASSERT_EQ(given.size(), 4u);
  EXPECT_EQ(given, std::vector<std::string>(written.begin() + 1, written.end()));
}

TEST(ProvisionStation, AStationOnANamedPortTakesEachUnitPluggedIntoItAndNothingElse) {
  Bench bench;
  bench.AddUnit("bystander");
  Child& station =
      bench.Start({"--station", "bench", "--report", bench.path("line.jsonl"), "--timeout", "30"});
  WaitForOutput(station, "waiting for units on bench");
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    bench.AddUnit("bench");
    std::string output;
    ASSERT_TRUE(WaitUntil([&] {
      output = station.AllOutput(std::chrono::milliseconds(20));
      return JsonLines(ReadFile(bench.path("line.jsonl"))).size() >=
             static_cast<std::size_t>(round);
    })) << output;
    bench.StopUnit("bench", SIGTERM);
    output = WaitForOutput(station, "unit " + std::to_string(round) + " taken away");
    ASSERT_THAT(output, HasSubstr("unit " + std::to_string(round) + " taken away"));
  }
  ::kill(station.pid(), SIGTERM);
  const std::string output = station.AllOutput(kRunDeadline);
  EXPECT_EQ(station.Wait(), 0) << output;
  EXPECT_THAT(output, HasSubstr("Shift ended (SIGTERM) after"));
  EXPECT_THAT(output, HasSubstr(": 2 units: 2 verified, 0 failed, 0 interrupted."));
  const std::vector<std::string> lines = JsonLines(ReadFile(bench.path("line.jsonl")));
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) {
    EXPECT_THAT(line, HasSubstr("\"simulator\":\"" + bench.path("ports/bench") + "\""));
    EXPECT_THAT(line, HasSubstr("\"result\":\"verified\""));
  }
  ExpectNeverTouched(bench.device("bystander"));
}

TEST(ProvisionStation, AllSimulatorsTakesEveryRunningSimulator) {
  Bench bench;
  for (int i = 1; i <= 70; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "unit%02d", i);
    bench.AddUnit(name);
  }
  EXPECT_EQ(bench.Run({"--dry-run", "--all-simulators"}), 0) << bench.output();
  EXPECT_THAT(bench.output(), HasSubstr("vardolin-provision: 70 units from"));
  EXPECT_THAT(bench.output(), HasSubstr("  unit 70  COM"));
  EXPECT_THAT(bench.output(), HasSubstr("(" + bench.device("unit70") + ")"));
  EXPECT_THAT(bench.output(), Not(HasSubstr("left out")));
}

// The program on a terminal of its own: a pseudo-terminal whose size the
// test sets, and whose screen output it reads.
class Terminal {
 public:
  Terminal(int columns, int rows) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    slave_ = ::ptsname(master_);
    Resize(columns, rows);
  }
  ~Terminal() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(master_);
  }
  void Resize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ::ioctl(master_, TIOCSWINSZ, &size);
  }
  void Run(const std::vector<std::string>& args) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      const int fd = ::open(slave_.c_str(), O_RDWR);
      if (fd < 0) ::_exit(126);
      ::ioctl(fd, TIOCSCTTY, 0);
      ::dup2(fd, STDOUT_FILENO);
      ::dup2(fd, STDERR_FILENO);
      std::vector<char*> argv;
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      ::setenv("TERM", "xterm", 1);
      ::unsetenv("NO_COLOR");
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
  }
  // What the program wrote, read for up to `wait`.
  const std::string& Read(std::chrono::milliseconds wait) {
    const auto end = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < end) {
      pollfd fd{master_, POLLIN, 0};
      if (::poll(&fd, 1, 20) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      screen_.append(buffer, static_cast<std::size_t>(n));
    }
    return screen_;
  }
  // Exit status once the program has ended, reading its output meanwhile.
  int Wait() {
    int status = -1;
    WaitUntil([&] {
      Read(std::chrono::milliseconds(20));
      int raw = 0;
      if (::waitpid(pid_, &raw, WNOHANG) != pid_) return false;
      status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      pid_ = -1;
      return true;
    });
    Read(std::chrono::milliseconds(50));
    return status;
  }

 private:
  int master_ = -1;
  std::string slave_;
  pid_t pid_ = -1;
  std::string screen_;
};

// The lines a redraw wrote, without their escape sequences.
std::vector<std::string> DrawnLines(const std::string& screen) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; (at = screen.find("\r\x1b[2K", at)) != std::string::npos;) {
    at += 5;
    const std::size_t end = screen.find_first_of("\r\n", at);
    std::string line = screen.substr(at, end - at);
    std::string plain;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\x1b') {
        while (i < line.size() && line[i] != 'm') ++i;
        continue;
      }
      plain += line[i];
    }
    lines.push_back(plain);
  }
  return lines;
}

TEST(ProvisionStation, OnASmallTerminalFailuresStayOnScreenAndTheSummaryNamesThem) {
  Bench bench;
  std::vector<std::string> ports;
  for (int i = 1; i <= 12; ++i) {
    const std::string name = "unit" + std::to_string(10 + i);
    bench.AddUnit(name, i % 4 == 0 ? std::vector<std::string>{"--error-on", "AT+CPBW@1"}
                                   : std::vector<std::string>{"--line-rate", "--latency", "50"});
    ports.push_back(name);
  }
  Terminal terminal(80, 10);
  terminal.Run(bench.Command([&] {
    std::vector<std::string> args = {"--report", bench.path("report.csv")};
    args.insert(args.end(), ports.begin(), ports.end());
    return args;
  }()));
  // Resized while the units run: the screen is cleared and drawn again.
  ASSERT_TRUE(WaitUntil([&] {
    return terminal.Read(std::chrono::milliseconds(20)).find("running") != std::string::npos;
  }));
  terminal.Resize(60, 12);
  ASSERT_TRUE(WaitUntil([&] {
    return terminal.Read(std::chrono::milliseconds(20)).find("\x1b[H\x1b[2J") != std::string::npos;
  }));
  EXPECT_EQ(terminal.Wait(), 1);
  const std::string screen = terminal.Read(std::chrono::milliseconds(10));
  // Every line drawn fits the terminal it was drawn on.
  const std::size_t cleared = screen.find("\x1b[H\x1b[2J");
  for (const std::string& line : DrawnLines(screen.substr(0, cleared))) {
    EXPECT_LE(line.size(), 79u) << line;
  }
  const std::vector<std::string> after = DrawnLines(screen.substr(cleared));
  for (const std::string& line : after) EXPECT_LE(line.size(), 59u) << line;
  // The last table: the three failures are on it, in their colour, though
  // the units do not all fit.
  std::size_t fails = 0;
  for (std::size_t i = after.size() >= 11 ? after.size() - 11 : 0; i < after.size(); ++i) {
    if (after[i].rfind(" FAIL ", 0) == 0) ++fails;
  }
  EXPECT_EQ(fails, 3u) << screen;
  EXPECT_THAT(screen, HasSubstr("\x1b[1;97;41m FAIL \x1b[0m"));
  // And the summary below it names them.
  EXPECT_THAT(screen, HasSubstr("12 units: 9 verified, 3 failed, 0 interrupted."));
  for (int unit : {4, 8, 12}) {
    EXPECT_THAT(screen, HasSubstr("FAIL unit " + std::to_string(unit) + " COM")) << unit;
  }
}

}  // namespace
}  // namespace vardolin::provision
