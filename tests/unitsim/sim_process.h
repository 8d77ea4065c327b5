#pragma once
// Test support: kestrune-sim started as a separate process, and the device it
// serves opened the way a serial client opens it.

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

namespace vardolin::unitsim::testing {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Polls `condition` until it holds or `timeout` has passed.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = 120s) {
  const auto deadline = SteadyClock::now() + timeout;
  while (!condition()) {
    if (SteadyClock::now() >= deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

using vardolin::testing::TempDir;

// The user the tests drop to when they play another local user.
inline constexpr uid_t kNobody = 65534;

// Runs `body` in a forked child as user `uid` (and its group); returns what
// the body returned, or why it could not run.
inline std::string RunAs(uid_t uid, const std::function<std::string()>& body,
                         const std::vector<gid_t>& groups = {}) {
  int out[2];
  if (::pipe(out) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    ::close(out[0]);
    std::string result = "could not become uid " + std::to_string(uid);
    // The supplementary groups too: only `groups`, none of the caller's.
    if (::setgroups(groups.size(), groups.data()) == 0 && ::setgid(uid) == 0 &&
        ::setuid(uid) == 0) {
      result = body();
    }
    (void)!::write(out[1], result.data(), result.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string got;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) got.append(buffer, std::size_t(n));
  ::close(out[0]);
  ::waitpid(pid, nullptr, 0);
  return got;
}

// A pseudo-terminal that the test holds itself, to publish as a port.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    device_ = ::ptsname(master_);
  }
  ~PseudoTerminal() { ::close(master_); }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  const std::string& device() const { return device_; }

 private:
  int master_ = -1;
  std::string device_;
};

// A child process with its standard output on a pipe; `user`: run as that
// user instead of the test's; `stderr_file`: its standard error goes there
// (made new) instead of the test's.
class Child {
 public:
  Child(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
        std::optional<uid_t> user = std::nullopt,
        const std::optional<std::string>& stderr_file = std::nullopt) {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      if (user && (::setgid(*user) != 0 || ::setuid(*user) != 0)) ::_exit(126);
      // A test killed abruptly must not leave its simulator running (set
      // after the change of user, which would clear it).
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      if (stderr_file) {
        const int err = ::open(stderr_file->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0) ::_exit(125);
        ::dup2(err, STDERR_FILENO);
        ::close(err);
      }
      for (const std::string& assignment : env) {
        const std::size_t eq = assignment.find('=');
        ::setenv(assignment.substr(0, eq).c_str(), assignment.substr(eq + 1).c_str(), 1);
      }
      std::vector<char*> argv;
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    stdout_ = out[0];
    ::fcntl(stdout_, F_SETFL, ::fcntl(stdout_, F_GETFL) | O_NONBLOCK);
  }
  ~Child() {
    if (pid_ > 0 && status_ == kRunning) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (stdout_ >= 0) ::close(stdout_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }

  // The standard output up to its first line end; empty on timeout or exit.
  std::string FirstLine(std::chrono::milliseconds timeout = 120s) {
    const auto deadline = SteadyClock::now() + timeout;
    while (out_.find('\n') == std::string::npos) {
      if (!ReadSome(deadline)) return {};
    }
    return out_.substr(0, out_.find('\n'));
  }

  // Everything on standard output until the process closes it.
  std::string AllOutput(std::chrono::milliseconds timeout = 120s) {
    const auto deadline = SteadyClock::now() + timeout;
    while (ReadSome(deadline)) {
    }
    return out_;
  }

  // Exit status, or -1 when the process has not ended within `timeout`;
  // 128 + signal number when a signal ended it.
  int Wait(std::chrono::milliseconds timeout = 120s) {
    if (status_ != kRunning) return status_;
    WaitUntil(
        [&] {
          int raw = 0;
          if (::waitpid(pid_, &raw, WNOHANG) != pid_) return false;
          status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
          return true;
        },
        timeout);
    return status_ == kRunning ? -1 : status_;
  }

  int Stop(int signal = SIGTERM) {
    if (status_ == kRunning) ::kill(pid_, signal);
    return Wait();
  }

 private:
  static constexpr int kRunning = -1000;

  bool ReadSome(SteadyClock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    if (left.count() <= 0) return false;
    pollfd fd{stdout_, POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[512];
    const ssize_t n = ::read(stdout_, buffer, sizeof buffer);
    if (n <= 0) return n < 0 && errno == EAGAIN;
    out_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int stdout_ = -1;
  int status_ = kRunning;
  std::string out_;
};

// kestrune-sim, serving: the device it printed is known.
class SimProcess : public Child {
 public:
  explicit SimProcess(std::vector<std::string> args, const std::vector<std::string>& env = {},
                      std::optional<uid_t> user = std::nullopt,
                      const std::optional<std::string>& stderr_file = std::nullopt)
      : Child(WithProgram(std::move(args), user.has_value()), env, user, stderr_file) {
    device_ = FirstLine();
  }
  const std::string& device() const { return device_; }

 private:
  static std::vector<std::string> WithProgram(std::vector<std::string> args, bool other_user) {
    args.insert(args.begin(), other_user ? ProgramForOthers() : std::string(KESTRUNE_SIM_PATH));
    return args;
  }
  // A build in a home that others may not enter (mode 0700, as Debian's
  // adduser makes it) keeps its simulator from another user: that user
  // gets a copy in a folder of the test's that anyone may read.
  static std::string ProgramForOthers() {
    const std::filesystem::path built = KESTRUNE_SIM_PATH;
    bool reachable = true;
    for (std::filesystem::path at = built.parent_path(); at != at.root_path(); at = at.parent_path()) {
      struct stat info {};
      if (::stat(at.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) reachable = false;
    }
    if (reachable) return built.string();
    static const TempDir folder;
    const std::string copy = folder / "kestrune-sim";
    if (!std::filesystem::exists(copy)) {
      std::filesystem::copy_file(built, copy);
      ::chmod(copy.c_str(), 0755);
      ::chmod(folder.path().c_str(), 0755);
    }
    return copy;
  }
  std::string device_;
};

// kestrune-sim run to its end, with what it wrote on standard output and
// standard error together: for starts that it refuses.
struct Finished {
  int status = -1;
  std::string output;
};
inline Finished RunToTheEnd(const std::vector<std::string>& args) {
  std::vector<std::string> shell = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", KESTRUNE_SIM_PATH};
  shell.insert(shell.end(), args.begin(), args.end());
  Child child(shell);
  Finished finished;
  finished.output = child.AllOutput();
  finished.status = child.Wait();
  return finished;
}

// The simulator's device, opened raw as a serial client opens it.
class RawPort {
 public:
  explicit RawPort(const std::string& device) {
    fd_ = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("cannot open " + device + ": " + std::strerror(errno));
    termios settings{};
    ::tcgetattr(fd_, &settings);
    ::cfmakeraw(&settings);
    ::cfsetispeed(&settings, B19200);
    ::cfsetospeed(&settings, B19200);
    ::tcsetattr(fd_, TCSANOW, &settings);
  }
  ~RawPort() { ::close(fd_); }
  RawPort(const RawPort&) = delete;
  RawPort& operator=(const RawPort&) = delete;

  void Write(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EAGAIN) {
        pollfd fd{fd_, POLLOUT, 0};
        ::poll(&fd, 1, 1000);
        continue;
      }
      if (n < 0) throw std::runtime_error(std::string("write: ") + std::strerror(errno));
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // What arrives up to and including `end`; whatever came after stays for the
  // next call. On timeout, all that arrived (without `end`).
  std::string ReadUntil(std::string_view end, std::chrono::milliseconds timeout = 120s) {
    const auto deadline = SteadyClock::now() + timeout;
    while (true) {
      if (const std::size_t at = pending_.find(end); at != std::string::npos) {
        std::string got = pending_.substr(0, at + end.size());
        pending_.erase(0, at + end.size());
        return got;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
      if (left.count() <= 0) return std::exchange(pending_, {});
      pollfd fd{fd_, POLLIN, 0};
      if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[1024];
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n > 0) {
        pending_.append(buffer, static_cast<std::size_t>(n));
        ++reads_;
      }
    }
  }

  // A command and its answer up to the final "OK" (or `end`).
  std::string Exchange(std::string_view command, std::string_view end = "OK\r\n") {
    Write(command);
    return ReadUntil(end);
  }

  int reads() const { return reads_; }
  // The open device, for a client that reads on its own terms.
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  std::string pending_;
  int reads_ = 0;
};

}  // namespace vardolin::unitsim::testing
