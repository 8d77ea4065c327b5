#include "platform/stop_requests.h"

#include <windows.h>

#include <QMetaObject>
#include <mutex>

namespace vardolin {

namespace {
std::mutex instance_mutex;
StopRequests* instance = nullptr;

// Runs on a thread the console starts for it.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  std::string reason;
  switch (event) {
    case CTRL_C_EVENT:
      reason = "Ctrl+C";
      break;
    case CTRL_BREAK_EVENT:
      reason = "Ctrl+Break";
      break;
    case CTRL_CLOSE_EVENT:
      reason = "the console window was closed";
      break;
    default:
      return FALSE;  // logoff and shutdown: the system's default
  }
  const std::lock_guard<std::mutex> lock(instance_mutex);
  if (instance == nullptr) return FALSE;
  StopRequests* target = instance;
  QMetaObject::invokeMethod(
      target, [target, reason] { target->Deliver(reason); }, Qt::QueuedConnection);
  return TRUE;
}
}  // namespace

struct StopRequests::Backend {};

StopRequests::StopRequests(std::function<void(const std::string&)> on_stop)
    : on_stop_(std::move(on_stop)), backend_(std::make_unique<Backend>()) {
  {
    const std::lock_guard<std::mutex> lock(instance_mutex);
    instance = this;
  }
  ::SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

StopRequests::~StopRequests() {
  ::SetConsoleCtrlHandler(&OnConsoleEvent, FALSE);
  const std::lock_guard<std::mutex> lock(instance_mutex);
  instance = nullptr;
}

}  // namespace vardolin
