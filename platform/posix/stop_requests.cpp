/*
 * Turns SIGINT, SIGTERM and SIGHUP into Deliver() calls in the Qt event loop. The handler only
 * writes the signal's number to a pipe, since little else is allowed there, and a notifier reads
 * it. The pipe belongs to the whole process, so only one StopRequests may exist at a time.
 */
#include "platform/stop_requests.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace vardolin {

namespace {
int signal_pipe[2] = {-1, -1};

extern "C" void OnStopSignal(int number) {
  // write() may change errno, which the interrupted code may be about to read.
  const int saved = errno;
  const char byte = static_cast<char>(number);
  (void)!::write(signal_pipe[1], &byte, 1);
  errno = saved;
}

std::string ReasonOf(int number) {
  switch (number) {
    case SIGINT:
      return "Ctrl+C";
    case SIGHUP:
      return "SIGHUP, the terminal went away";
    default:
      return "SIGTERM";
  }
}
}  // namespace

struct StopRequests::Backend {
  std::unique_ptr<QSocketNotifier> notifier;
};

StopRequests::StopRequests(std::function<void(const std::string&)> on_stop)
    : on_stop_(std::move(on_stop)), backend_(std::make_unique<Backend>()) {
  // Non-blocking, so that the read loop ends at an empty pipe and a full one cannot hang the
  // handler.
  if (::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  backend_->notifier = std::make_unique<QSocketNotifier>(signal_pipe[0], QSocketNotifier::Read);
  connect(backend_->notifier.get(), &QSocketNotifier::activated, this, [this] {
    char byte = 0;
    while (::read(signal_pipe[0], &byte, 1) == 1) Deliver(ReasonOf(byte));
  });
  struct sigaction action {};
  action.sa_handler = &OnStopSignal;
  ::sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(number, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, nullptr);
}

StopRequests::~StopRequests() {
  struct sigaction restore {};
  restore.sa_handler = SIG_DFL;
  // Default handling returns first, so that no handler writes to a closed pipe.
  for (int number : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(number, &restore, nullptr);
  backend_->notifier.reset();
  for (int& fd : signal_pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

}  // namespace vardolin
