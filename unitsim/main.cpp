// kestrune-sim: the Kestrune unit's GSM module on a pseudo-terminal.
//
// This file is the program layer: it sets up the pseudo-terminal, publishes
// it (platform/simulator_ports.h), moves bytes between it and the
// interpreter, and keeps the pacing of the output (latency, line rate, split
// batches) with the pacer. The module itself lives in at_module.cpp.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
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

// Does no more than write one byte, since only async-signal-safe calls are allowed here. errno is
// put back because the signal may arrive between a failed call and the test of its error in the
// main loop.
extern "C" void OnStopSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_signal_pipe[1], &byte, 1);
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
  // Both ends are non-blocking: a handler that finds the pipe full must return rather than hang,
  // and a byte already in it is enough to stop the loop.
  for (int fd : g_signal_pipe) {
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
  // Without this, writing to a closed pipe, such as the reader of standard output, would end the
  // process instead of failing with an error.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
}

class Simulator {
 public:
  // Keeps a reference to the options, so they must outlive the simulator; in Main both live until
  // the function returns.
  Simulator(const ProgramOptions& options, SimCard sim)
      : options_(options), module_(options.module, std::move(sim)), pacer_(options.pacing) {}

  // Each round queues unsolicited lines, writes what the pacer releases, works out how long to
  // sleep, and then polls. It returns only on a stop signal; failures of write and poll leave as
  // Error.
  int Run(const PseudoTerminal& pty) {
    // Dumps the state before any command arrives, so whoever watches the file need not wait for
    // the first change.
    SaveState();
    module_.Unsolicited(Clock::now());  // starts the +CSQ period
    bool blocked = false;               // the last write found the line full
    std::vector<char> buffer(4096);
    while (true) {
      Clock::time_point now = Clock::now();
      if (const std::string line = module_.Unsolicited(now); !line.empty()) {
        pacer_.AddUnsolicited(line, now);
      }
      blocked = false;
      // Asks the pacer again after every write, because a write may take only part of the bytes
      // and time moves on meanwhile. It ends when nothing is due or the line is full.
      for (std::string_view ready = pacer_.Ready(now); !ready.empty(); ready = pacer_.Ready(now)) {
        const ssize_t n = ::write(pty.master, ready.data(), ready.size());
        if (n < 0) {
          if (errno == EINTR) continue;
          if (errno != EAGAIN && errno != EWOULDBLOCK) throw Error(SystemError("write"));
          blocked = true;
          break;
        }
        // Reports the count that write really took, so the pacer offers the rest again.
        pacer_.Written(static_cast<std::size_t>(n), now);
        now = Clock::now();
      }

      std::optional<Clock::time_point> wake = module_.NextUnsolicited();
      // When the line is full, the pacer's time has already come, and using it would make poll
      // return at once, over and over. POLLOUT does the waking in that case.
      if (!blocked) {
        if (const auto ready = pacer_.NextReady(); ready && (!wake || *ready < *wake)) wake = ready;
      }
      int timeout_ms = -1;
      if (wake) {
        // Rounded up, because 0.4 ms cut down to 0 would keep the loop spinning until the moment
        // arrives.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*wake - Clock::now());
        // A moment already past gives 0, as a negative timeout would make poll wait without limit.
        // A longer wait is cut to 60 seconds; the loop then simply works it out afresh.
        timeout_ms = static_cast<int>(std::clamp<long long>(wait.count(), 0, 60'000));
      }
      pollfd fds[2] = {{pty.master, static_cast<short>(POLLIN | (blocked ? POLLOUT : 0)), 0},
                       {g_signal_pipe[0], POLLIN, 0}};
      if (::poll(fds, 2, timeout_ms) < 0) {
        if (errno == EINTR) continue;
        throw Error(SystemError("poll"));
      }
      // Looked at before the input, so a stop is not held up by a client that keeps sending.
      if (fds[1].revents & POLLIN) return 0;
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
  // A save that fails is reported and the simulator serves on.
  void Save(const std::optional<std::string>& file, const char* what) {
    if (!file) return;
    try {
      SaveSimFile(*file, module_.sim());
    } catch (const Error& error) {
      std::cerr << "kestrune-sim: cannot " << what << ": " << error.what() << "\n";
    }
  }

  // Refers to Main's options and is not a copy; the save methods read the file names from it.
  const ProgramOptions& options_;
  Module module_;
  OutputPacer pacer_;
  std::uint64_t saved_version_ = 0;
};

int Main(int argc, char** argv) {
  ProgramOptions options;
  SimCard sim;
  try {
    // Errors in this block, from the command line or the SIM file, end with status 2; those after
    // the start end with 1.
    options = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (options.help) {
      std::cout << HelpText();
      return 0;
    }
    if (options.version) {
      std::cout << "kestrune-sim " << VARDOLIN_VERSION << "\n";
      return 0;
    }
    std::optional<SimCard> loaded;
    if (options.sim_file) loaded = LoadSimFile(*options.sim_file);
    // A loaded SIM file wins over the demo card. With neither, the card stays as
    // default-constructed.
    if (loaded) {
      sim = *loaded;
    } else if (options.demo) {
      sim = DemoSimCard();
    }
  } catch (const Error& error) {
    std::cerr << "kestrune-sim: " << error.what() << "\n";
    return 2;
  }
  // A seed is drawn only when an option that uses chance is on and none was given. It is printed
  // so that the same run can be repeated with --seed.
  if (!options.seed_given && (options.pacing.split || options.module.garbage)) {
    const std::uint32_t seed = std::random_device{}();
    options.module.seed = options.pacing.seed = seed;
    std::cerr << "kestrune-sim: --seed " << seed << "\n";
  }

  try {
    // Comes before the port is published, so that a stop signal from then on ends Run normally and
    // the objects here are destroyed in order.
    InstallSignalHandlers();
    const PseudoTerminal pty = OpenPseudoTerminal();
    // Published for as long as it serves; a folder or name that is not
    // safely ours refuses the start.
    const PortPublication link(options.publish_dir.value_or(SimulatorPortFolder()),
                               options.port_name.value_or("sim-" + std::to_string(::getpid())),
                               pty.device);
    // std::endl flushes, so a script that reads the device name through a pipe gets it at once.
    std::cout << pty.device << std::endl;
    std::cerr << "kestrune-sim: serving " << pty.device << " as " << link.link()
              << "; stop with Ctrl+C\n";
    Simulator simulator(options, std::move(sim));
    const int status = simulator.Run(pty);
    // Saves once more after the loop, whether or not the version changed. This covers the SIM file
    // only, not the state dump.
    simulator.SaveOnExit();
    ::close(pty.slave);
    ::close(pty.master);
    return status;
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
