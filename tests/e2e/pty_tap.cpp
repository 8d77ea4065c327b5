// e2e-pty-tap UNIT-DEVICE FOLDER NAME UNIT-BYTES PROGRAM-BYTES: a relay
// between the program and a unit simulator that records what each side sent.
//
// It opens the simulator's pseudo-terminal UNIT-DEVICE as a client, makes a
// pseudo-terminal of its own and publishes it as a simulator does, as NAME in
// the simulator port folder FOLDER, where the program's port chooser lists
// it.
// Every byte the simulator sends is passed on to the program and appended to
// UNIT-BYTES; every byte the program sends is passed on to the simulator and
// appended to PROGRAM-BYTES. Both files are written as the bytes pass, so a
// test can compare them at any moment with what the program shows.
//
// Runs until SIGTERM or SIGINT, then withdraws the port.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/error.h"
#include "platform/simulator_ports.h"

namespace {

volatile sig_atomic_t stop = 0;
void OnSignal(int) {
  stop = 1;
}

bool MakeRaw(int fd) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return false;
  ::cfmakeraw(&t);
  return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

// Writes all of `n` bytes (the descriptors are blocking).
bool WriteAll(int fd, const char* data, ssize_t n) {
  while (n > 0) {
    const ssize_t done = ::write(fd, data, static_cast<size_t>(n));
    if (done < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += done;
    n -= done;
  }
  return true;
}

int Fail(const char* what) {
  std::fprintf(stderr, "e2e-pty-tap: %s: %s\n", what, std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: e2e-pty-tap UNIT-DEVICE FOLDER NAME UNIT-BYTES PROGRAM-BYTES\n");
    return 2;
  }
  const int unit = ::open(argv[1], O_RDWR | O_NOCTTY);
  if (unit < 0 || !MakeRaw(unit)) return Fail(argv[1]);

  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return Fail("posix_openpt");
  const char* name = ::ptsname(master);
  if (name == nullptr) return Fail("ptsname");
  const std::string program_side = name;
  // Held open so that the relay's side never sees a hang-up between two
  // openings by the program, and raw from the start, so that nothing is
  // echoed or translated before the program sets the line up.
  const int held = ::open(program_side.c_str(), O_RDWR | O_NOCTTY);
  if (held < 0 || !MakeRaw(held)) return Fail(program_side.c_str());

  const int unit_log = ::open(argv[4], O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
  const int program_log = ::open(argv[5], O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
  if (unit_log < 0 || program_log < 0) return Fail("the byte files");

  struct sigaction action {};
  action.sa_handler = OnSignal;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);

  std::unique_ptr<vardolin::PortPublication> publication;
  try {
    publication = std::make_unique<vardolin::PortPublication>(argv[2], argv[3], program_side);
  } catch (const vardolin::Error& error) {
    std::fprintf(stderr, "e2e-pty-tap: %s\n", error.what());
    return 1;
  }
  std::printf("%s\n", program_side.c_str());
  std::fflush(stdout);

  char buffer[4096];
  int status = 0;
  while (!stop) {
    pollfd fds[2] = {{unit, POLLIN, 0}, {master, POLLIN, 0}};
    const int ready = ::poll(fds, 2, 200);
    if (ready < 0) {
      if (errno == EINTR) continue;
      status = Fail("poll");
      break;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = ::read(unit, buffer, sizeof buffer);
      if (n <= 0) {
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        std::fprintf(stderr, "e2e-pty-tap: the simulator's side closed\n");
        status = 1;
        break;
      }
      if (!WriteAll(unit_log, buffer, n) || !WriteAll(master, buffer, n)) {
        status = Fail("passing the unit's bytes on");
        break;
      }
    }
    if (fds[1].revents & POLLIN) {
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n > 0 && (!WriteAll(program_log, buffer, n) || !WriteAll(unit, buffer, n))) {
        status = Fail("passing the program's bytes on");
        break;
      }
    }
  }
  publication.reset();
  return status;
}
