#pragma once
// A pseudo-terminal whose master side the test holds, standing for the unit.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace vardolin::testing {

class PtyPeer {
 public:
  // `unlocked` false leaves the slave side locked: the device is there, but
  // opening it fails (a port that cannot be opened).
  explicit PtyPeer(bool unlocked = true) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master_);
    device_ = ptsname(master_);
    if (!unlocked) return;
    unlockpt(master_);
    // Raw on the slave side, so bytes pass unchanged in both directions.
    const int slave = open(device_.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    close(slave);
  }
  ~PtyPeer() {
    if (master_ >= 0) close(master_);
  }
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  const std::string& device() const { return device_; }
  void Write(const std::string& bytes) { (void)!write(master_, bytes.data(), bytes.size()); }

  // Reads until `want` bytes arrived or the deadline passed (a passing test
  // gets them long before).
  std::string Read(std::size_t want, int timeout_ms = 120000) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (got.size() < want && std::chrono::steady_clock::now() < deadline) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
        char buf[256];
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
      }
    }
    return got;
  }
  // Nothing arrives within `ms` (a device that must not be written to).
  bool Untouched(int ms) { return Read(1, ms).empty(); }
  int master() const { return master_; }
  void CloseMaster() {
    close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  std::string device_;
};

}  // namespace vardolin::testing
