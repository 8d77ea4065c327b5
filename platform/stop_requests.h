#pragma once
// The requests to stop that a headless program gets from outside, turned
// into a call on the main thread's event loop. One backend per system:
//   POSIX (platform/posix/stop_requests.cpp): SIGINT, SIGTERM and SIGHUP,
//     through a pipe the signal handler writes to; SIGPIPE is ignored, so
//     that a closed terminal or pipe ends nothing but the output.
//   Windows (platform/win32/stop_requests.cpp): the console's Ctrl+C,
//     Ctrl+Break and the closing of its window.

#include <QObject>
#include <functional>
#include <memory>
#include <string>

namespace vardolin {

class StopRequests : public QObject {
  Q_OBJECT
 public:
  // `on_stop` gets what asked: "Ctrl+C", "SIGTERM", "SIGHUP, the terminal
  // went away", ...
  explicit StopRequests(std::function<void(const std::string& reason)> on_stop);
  ~StopRequests() override;

  // Called by the backend, on the main thread.
  void Deliver(const std::string& reason) {
    if (on_stop_) on_stop_(reason);
  }

 private:
  struct Backend;
  std::function<void(const std::string&)> on_stop_;
  std::unique_ptr<Backend> backend_;
};

}  // namespace vardolin
