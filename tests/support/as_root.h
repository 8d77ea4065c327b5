#pragma once
// Tests that play another local user (a file of another owner, a device of
// another group, a child that drops to user nobody, a device node of its
// own) need root. Run by root, such a test runs as it is. Run by an ordinary
// user, it runs itself again as root through `sudo -n`, the same way the
// scripts get root for installing packages, and takes that run's result;
// where sudo cannot do it without asking for a password, the test is skipped
// and says why. The run as root gets its own home (own_home.h) and the
// caller's environment otherwise.
//
//   TEST(Suite, Name) {
//     VARDOLIN_RUN_AS_ROOT("plays user nobody");
//     ...
//   }

#include <fcntl.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace vardolin::testing {

struct RunAsRootResult {
  enum Outcome { kPassed, kSkipped, kFailed } outcome = kFailed;
  std::string message;
};

namespace as_root_detail {

inline constexpr char kMarker[] = "VARDOLIN_TEST_RUN_AS_ROOT";

struct Ran {
  int status = -1;  // exit status, or -1 when it did not end normally
  std::string output;
};

// Runs argv with standard input from /dev/null and its output (both
// streams) collected; echoes the output when `echo` is set.
inline Ran Run(const std::vector<std::string>& args, bool echo) {
  Ran ran;
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ran.output = std::string("pipe: ") + std::strerror(errno);
    return ran;
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    ran.output = std::string("fork: ") + std::strerror(errno);
    ::close(out[0]);
    ::close(out[1]);
    return ran;
  }
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(out[1], STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    const std::string why = args[0] + ": " + std::strerror(errno) + "\n";
    (void)!::write(STDOUT_FILENO, why.data(), why.size());
    ::_exit(127);
  }
  ::close(out[1]);
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (echo) {
      std::fwrite(buffer, 1, std::size_t(n), stdout);
      std::fflush(stdout);
    }
    // What a test prints is bounded by the test; the tail is what tells.
    ran.output.append(buffer, std::size_t(n));
    if (ran.output.size() > (1u << 20)) ran.output.erase(0, ran.output.size() - (1u << 19));
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ran;
}

inline std::string UserName() {
  const passwd* entry = ::getpwuid(::geteuid());
  return (entry != nullptr ? std::string(entry->pw_name) : "uid") + " (uid " +
         std::to_string(::geteuid()) + ")";
}

inline std::string LastLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  const std::size_t nl = text.rfind('\n');
  return nl == std::string::npos ? text : text.substr(nl + 1);
}

// Whether `sudo -n` gives root here; asked once per process. Empty when it
// does, otherwise why not.
inline const std::optional<std::string>& SudoRefusal() {
  static const std::optional<std::string> refusal = []() -> std::optional<std::string> {
    const Ran probe = Run({"sudo", "-n", "true"}, false);
    if (probe.status == 0) return std::nullopt;
    if (probe.status == 127) return "sudo is not installed";
    return "sudo -n refused: " + LastLine(probe.output);
  }();
  return refusal;
}

// The variables that belong to the user who runs the suite, or that would
// put the run as root into the caller's folders, which user nobody cannot
// enter: the run as root makes its own.
inline bool KeptFromRoot(std::string_view assignment) {
  static constexpr std::string_view kDropped[] = {
      "HOME=", "USER=", "LOGNAME=", "MAIL=", "SHELL=", "TMPDIR=", "TEST_TMPDIR=", "XDG_",
      "SUDO_", "GTEST_"};
  for (std::string_view prefix : kDropped) {
    if (assignment.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

}  // namespace as_root_detail

// Runs the current test again as root (see above) and tells how it ended.
inline RunAsRootResult RunThisTestAsRoot(const std::string& why) {
  using namespace as_root_detail;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(test->test_suite_name()) + "." + test->name();
  if (std::getenv(kMarker) != nullptr) {
    return {RunAsRootResult::kFailed, "started as root through sudo, but not root"};
  }
  const std::string needs = "this test needs root (" + why + "); as " + UserName() +
                            " it runs again as root through sudo -n";
  if (const auto& refusal = SudoRefusal()) {
    return {RunAsRootResult::kSkipped, needs + ", which cannot be had here: " + *refusal};
  }
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {RunAsRootResult::kFailed, "cannot find the test program"};
  self[n] = '\0';

  std::vector<std::string> args = {"sudo", "-n", "--", "/usr/bin/env", "-i"};
  for (char** e = environ; *e != nullptr; ++e) {
    if (!KeptFromRoot(*e)) args.emplace_back(*e);
  }
  args.push_back(std::string(kMarker) + "=1");
  args.emplace_back(self);
  args.push_back("--gtest_filter=" + name);
  args.emplace_back("--gtest_color=no");
  std::printf("%s:\n", needs.c_str());
  std::fflush(stdout);
  const Ran ran = Run(args, true);
  std::printf("(end of the run as root: exit status %d)\n", ran.status);
  std::fflush(stdout);
  if (ran.status == 0 && ran.output.find("[       OK ] " + name) != std::string::npos) {
    return {RunAsRootResult::kPassed, ""};
  }
  if (ran.status == 0 && ran.output.find("[  SKIPPED ] " + name) != std::string::npos) {
    return {RunAsRootResult::kSkipped, "skipped when run as root too (its output is above)"};
  }
  return {RunAsRootResult::kFailed,
          "the run as root failed (exit status " + std::to_string(ran.status) +
              "; its output is above)"};
}

}  // namespace vardolin::testing

// Runs the rest of the test only as root; for an ordinary user, the whole
// test runs again as root and this run reports its result.
#define VARDOLIN_RUN_AS_ROOT(why)                                                       \
  if (::geteuid() != 0) {                                                               \
    const ::vardolin::testing::RunAsRootResult vardolin_as_root =                       \
        ::vardolin::testing::RunThisTestAsRoot(why);                                    \
    if (vardolin_as_root.outcome == ::vardolin::testing::RunAsRootResult::kSkipped)     \
      GTEST_SKIP() << vardolin_as_root.message;                                         \
    if (vardolin_as_root.outcome == ::vardolin::testing::RunAsRootResult::kFailed)      \
      ADD_FAILURE() << vardolin_as_root.message;                                        \
    return;                                                                             \
  }                                                                                     \
  static_assert(true)
