// kestrune-sim: the Kestrune unit's GSM module on a pseudo-terminal.
//
// This file is the program layer: it sets up the pseudo-terminal, publishes
// it (platform/simulator_ports.h), moves bytes between it and the
// interpreter, and keeps the pacing of the output (latency, line rate, split
// batches) with the pacer. The module itself lives in at_module.cpp.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/simulator_ports.h"
#include "unitsim/at_module.h"
#include "unitsim/options.h"
#include "unitsim/output_pacer.h"
#include "unitsim/sim_file.h"

namespace vardolin::unitsim {
namespace {

// Runs the simulated module behind a pseudo-terminal in a single thread. Main reads the options
// and the SIM, opens and publishes the terminal and hands it to Simulator::Run. There, input goes
// through the module into the pacer, and the pacer decides when bytes may be written back; poll
// sleeps until input, the next due output or a stop signal. The signal handler and the loop share
// only this pipe: its read end is [0], its write end [1].
int g_signal_pipe[2] = {-1, -1};

// What a signal asks for, as the byte it writes into the pipe.
constexpr char kStopByte = 1;
constexpr char kResetByte = 2;

extern "C" void OnStopSignal(int) {
  const int saved = errno;
  [[maybe_unused]] const ssize_t n = ::write(g_signal_pipe[1], &kStopByte, 1);
  errno = saved;
}

extern "C" void OnResetSignal(int) {
  const int saved = errno;
  [[maybe_unused]] const ssize_t n = ::write(g_signal_pipe[1], &kResetByte, 1);
  errno = saved;
}

std::string SystemError(const std::string& what) {
  // Reads errno, so it must be called before anything else can overwrite it.
  return what + ": " + std::strerror(errno);
}

// The pseudo-terminal whose slave side stands for the unit's serial port.
struct PseudoTerminal {
  int master = -1;
  int slave = -1;  // kept open so that the device outlives every client
  std::string device;
};

PseudoTerminal OpenPseudoTerminal() {
  PseudoTerminal pty;
  pty.master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (pty.master < 0) throw Error(SystemError("posix_openpt"));
  // The slave side can be opened only after both calls; hence their place before ptsname and open.
  if (::grantpt(pty.master) != 0 || ::unlockpt(pty.master) != 0) {
    throw Error(SystemError("grantpt/unlockpt"));
  }
  const char* name = ::ptsname(pty.master);
  if (!name) throw Error(SystemError("ptsname"));
  pty.device = name;
  pty.slave = ::open(pty.device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty.slave < 0) throw Error(SystemError("open " + pty.device));
  // Raw bytes both ways, as on a serial line: no echo by the terminal, no
  // line editing, no CR/LF translation.
  termios settings{};
  if (::tcgetattr(pty.slave, &settings) != 0) throw Error(SystemError("tcgetattr"));
  ::cfmakeraw(&settings);
  ::cfsetispeed(&settings, B19200);
  ::cfsetospeed(&settings, B19200);
  if (::tcsetattr(pty.slave, TCSANOW, &settings) != 0) throw Error(SystemError("tcsetattr"));
  ::fcntl(pty.master, F_SETFD, FD_CLOEXEC);
  ::fcntl(pty.master, F_SETFL, ::fcntl(pty.master, F_GETFL) | O_NONBLOCK);
  return pty;
}

void InstallSignalHandlers() {
  if (::pipe(g_signal_pipe) != 0) throw Error(SystemError("pipe"));
  for (int fd : g_signal_pipe) {
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
  struct sigaction reset {};
  reset.sa_handler = OnResetSignal;
  sigemptyset(&reset.sa_mask);
  ::sigaction(SIGUSR1, &reset, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
}

// The file of --fault-log: appended to, one write a line, so that a test
// reading it meanwhile sees whole lines as the faults happen.
class FaultLog {
 public:
  // Refused with an Error unless `path` is a regular file or does not exist
  // yet (then created with mode 0600); a symbolic link is never followed.
  explicit FaultLog(const std::string& path) : path_(path) {
    const std::string named = "--fault-log " + path;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
      if (S_ISLNK(info.st_mode)) throw Error(named + " is a symbolic link, not a regular file");
      if (!S_ISREG(info.st_mode)) throw Error(named + " is not a regular file");
    }
    // Without waiting and without following, whatever took the name since.
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                 0600);
    if (fd_ < 0) throw Error(SystemError(named));
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
      ::close(fd_);
      throw Error(named + " is not a regular file");
    }
  }
  ~FaultLog() { ::close(fd_); }
  FaultLog(const FaultLog&) = delete;
  FaultLog& operator=(const FaultLog&) = delete;

  // False when the line could not be written; the reason is reported.
  bool Append(std::string_view line) {
    while (!line.empty()) {
      const ssize_t n = ::write(fd_, line.data(), line.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        std::cerr << "kestrune-sim: " << SystemError("cannot write the fault log " + path_) << "\n";
        return false;
      }
      line.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

class Simulator {
 public:
  Simulator(const ProgramOptions& options, SimCard sim, FaultLog* fault_log)
      : options_(options), module_(options.module, std::move(sim)), pacer_(options.pacing) {
    if (fault_log) {
      module_.set_fault_listener([this, fault_log](const FaultEvent& event) {
        if (!fault_log->Append(FaultLogLine(event))) failed_ = true;
      });
    }
  }

  // Whether a save or a fault-log line failed while it ran.
  bool failed() const { return failed_; }

  int Run(const PseudoTerminal& pty) {
    SaveState();
    module_.Unsolicited(Clock::now());  // starts the +CSQ period
    bool blocked = false;               // the last write found the line full
    std::vector<char> buffer(4096);
    while (true) {
      Clock::time_point now = Clock::now();
      // An unsolicited line waits until the line is free: behind an answer
      // it could only pile up (a client that does not read, a period
      // shorter than a split line takes).
      if (pacer_.empty()) {
        if (const std::string line = module_.Unsolicited(now); !line.empty()) {
          pacer_.AddUnsolicited(line, now);
        }
      }
      blocked = false;
      for (std::string_view ready = pacer_.Ready(now); !ready.empty(); ready = pacer_.Ready(now)) {
        const ssize_t n = ::write(pty.master, ready.data(), ready.size());
        if (n < 0) {
          if (errno == EINTR) continue;
          if (errno != EAGAIN && errno != EWOULDBLOCK) throw Error(SystemError("write"));
          blocked = true;
          break;
        }
        pacer_.Written(static_cast<std::size_t>(n), now);
        now = Clock::now();
      }

      std::optional<Clock::time_point> wake;
      if (pacer_.empty()) wake = module_.NextUnsolicited();
      if (!blocked) {
        if (const auto ready = pacer_.NextReady(); ready && (!wake || *ready < *wake)) wake = ready;
      }
      int timeout_ms = -1;
      if (wake) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*wake - Clock::now());
        timeout_ms = static_cast<int>(std::clamp<long long>(wait.count(), 0, 60'000));
      }
      pollfd fds[2] = {{pty.master, static_cast<short>(POLLIN | (blocked ? POLLOUT : 0)), 0},
                       {g_signal_pipe[0], POLLIN, 0}};
      if (::poll(fds, 2, timeout_ms) < 0) {
        if (errno == EINTR) continue;
        throw Error(SystemError("poll"));
      }
      // The signals first: a reset asked for before a command arrived
      // comes before that command.
      if (fds[1].revents & POLLIN) {
        char bytes[16];
        const ssize_t n = ::read(g_signal_pipe[0], bytes, sizeof bytes);
        bool stop = false;
        for (ssize_t i = 0; i < n; ++i) {
          if (bytes[i] == kStopByte) stop = true;
          if (bytes[i] == kResetByte) module_.Reset();
        }
        if (stop) return 0;
      }
      if (fds[0].revents & POLLIN) {
        const ssize_t n = ::read(pty.master, buffer.data(), buffer.size());
        if (n > 0) Take(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
      }
    }
  }

  void SaveOnExit() { SaveSim(); }

 private:
  // One read may hold part of a command or several. The version is compared once after all of it,
  // so several changes in one read lead to a single save.
  void Take(std::string_view input) {
    const Clock::time_point now = Clock::now();
    for (const Module::Chunk& chunk : module_.Feed(input)) pacer_.Add(chunk, now);
    if (module_.sim_version() != saved_version_) {
      saved_version_ = module_.sim_version();
      SaveSim();
      SaveState();
    }
  }

  void SaveSim() { Save(options_.sim_file, "save the SIM"); }
  void SaveState() { Save(options_.dump_state, "dump the SIM state"); }
  // A save that fails is reported and the simulator serves on; the exit
  // status tells of it at the end.
  void Save(const std::optional<std::string>& file, const char* what) {
    if (!file) return;
    try {
      SaveSimFile(*file, module_.sim());
    } catch (const Error& error) {
      std::cerr << "kestrune-sim: cannot " << what << ": " << error.what() << "\n";
      failed_ = true;
    }
  }

  const ProgramOptions& options_;
  Module module_;
  OutputPacer pacer_;
  std::uint64_t saved_version_ = 0;
  bool failed_ = false;
};

int Main(int argc, char** argv) {
  ProgramOptions options;
  SimCard sim;
  try {
    options = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (options.help) {
      std::cout << HelpText();
      return 0;
    }
    if (options.version) {
      std::cout << "kestrune-sim " << VARDOLIN_VERSION << "\n";
      return 0;
    }
  } catch (const Error& error) {
    std::cerr << "kestrune-sim: " << error.what() << "\n";
    return 2;
  }
  // Before anything reads them: a FIFO in the place of a file would hold
  // the start for ever.
  try {
    if (options.sim_file) options.sim_file = CheckedStatePath("--sim", *options.sim_file);
    if (options.dump_state) options.dump_state = CheckedStatePath("--dump-state", *options.dump_state);
  } catch (const Error& error) {
    std::cerr << "kestrune-sim: " << error.what() << "\n";
    return 1;
  }
  try {
    std::optional<SimCard> loaded;
    if (options.sim_file) loaded = LoadSimFile(*options.sim_file);
    if (loaded) {
      sim = *loaded;
    } else if (options.demo) {
      sim = DemoSimCard();
    }
  } catch (const Error& error) {
    std::cerr << "kestrune-sim: " << error.what() << "\n";
    return 2;
  }
  if (sim.LastPhonebookLocation() > options.module.phonebook_size) {
    std::cerr << "kestrune-sim: the SIM holds phonebook location " << sim.LastPhonebookLocation()
              << ", beyond its " << options.module.phonebook_size
              << " locations (see --phonebook-size)\n";
    return 2;
  }
  if (!options.seed_given && (options.pacing.split || options.module.garbage ||
                              options.module.lose_rate > 0 || options.module.double_rate > 0)) {
    const std::uint32_t seed = std::random_device{}();
    options.module.seed = options.pacing.seed = seed;
    std::cerr << "kestrune-sim: --seed " << seed << "\n";
  }

  try {
    std::optional<FaultLog> fault_log;
    if (options.fault_log) fault_log.emplace(*options.fault_log);
    InstallSignalHandlers();
    const PseudoTerminal pty = OpenPseudoTerminal();
    // Published for as long as it serves; a folder or name that is not
    // safely ours refuses the start.
    const PortPublication link(options.publish_dir.value_or(SimulatorPortFolder()),
                               options.port_name.value_or("sim-" + std::to_string(::getpid())),
                               pty.device);
    std::cout << pty.device << std::endl;
    std::cerr << "kestrune-sim: serving " << pty.device << " as " << link.link()
              << "; stop with Ctrl+C\n";
    Simulator simulator(options, std::move(sim), fault_log ? &*fault_log : nullptr);
    const int status = simulator.Run(pty);
    simulator.SaveOnExit();
    ::close(pty.slave);
    ::close(pty.master);
    return status != 0 ? status : simulator.failed() ? 1 : 0;
  } catch (const Error& error) {
    std::cerr << "kestrune-sim: " << error.what() << "\n";
    return 1;
  }
}

}  // namespace
}  // namespace vardolin::unitsim

int main(int argc, char** argv) {
  return vardolin::unitsim::Main(argc, argv);
}
