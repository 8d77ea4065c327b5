// The serial line on Windows: CreateFile on \\.\COMn, the unit's line
// settings through SetCommState, and overlapped reads on a thread of the
// line's own, whose bytes are handed to the thread that made the line.
#include <windows.h>
#include <timeapi.h>

#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/error.h"
#include "platform/serial_line.h"
#include "platform/windows_ports.h"

namespace vardolin {

namespace {

// A read returns once this long has passed without a byte after the last
// one, or when kReadChunk bytes have come: an answer is handed on a
// millisecond after its last byte, and a long one in pieces as it comes.
constexpr DWORD kReadIntervalMs = 1;
constexpr DWORD kReadChunk = 256;
// A write that the device has not taken after this long (plus 2 ms a byte,
// four times the line's rate) means the device is gone.
constexpr DWORD kWriteTimeoutMs = 2000;
constexpr DWORD kWriteMsPerByte = 2;
// The driver's buffers, as the unit's settings ask.
constexpr DWORD kDriverBuffer = 4096;

std::wstring Wide(const std::string& utf8) {
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) {
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                          size);
  }
  return wide;
}

std::string SystemText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string utf8;
  if (length > 0 && text != nullptr) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                           nullptr, nullptr);
    utf8.resize(static_cast<std::size_t>(size > 0 ? size : 0));
    if (size > 0) {
      ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8.data(), size, nullptr,
                            nullptr);
    }
    while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == '.' ||
                             utf8.back() == ' ')) {
      utf8.pop_back();
    }
  }
  if (text != nullptr) ::LocalFree(text);
  return utf8;
}

class Win32SerialLine : public SerialLine {
 public:
  Win32SerialLine(QObject* owner, SerialLine::Events events)
      : events_(std::move(events)), context_(new QObject) {
    // The events are delivered on the owner's thread; the context object
    // lives with the line, so that an event posted by the reader after the
    // line is gone goes nowhere.
    if (owner != nullptr) context_->moveToThread(owner->thread());
  }
  ~Win32SerialLine() override {
    Close();
    delete context_;
  }

  void Open(const PortEntry& entry) override;
  bool IsOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }
  void Close() override;
  void Write(std::string_view bytes) override;
  qint64 BytesAvailable() const override {
    const std::lock_guard<std::mutex> lock(mutex_);
    return received_.size();
  }
  qint64 HeldBySystem() const override {
    // The driver's input queue. Bytes that a pending read has taken from it
    // already and not handed over are in neither count for the time the
    // read takes to end (a millisecond after the last byte).
    COMSTAT status{};
    DWORD errors = 0;
    if (handle_ == INVALID_HANDLE_VALUE || !::ClearCommError(handle_, &errors, &status)) return 0;
    return status.cbInQue;
  }
  QByteArray Read(qint64 max) override;

 private:
  void ReadLoop(HANDLE handle, unsigned generation);
  void PostArrived(unsigned generation);
  void PostLost(unsigned generation);

  SerialLine::Events events_;
  QObject* context_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  HANDLE stop_ = nullptr;  // set: the reader ends
  HANDLE written_ = nullptr;
  std::thread reader_;
  bool fine_timer_ = false;
  // Shared with the reader.
  mutable std::mutex mutex_;
  std::condition_variable room_;
  QByteArray received_;
  bool stopping_ = false;
  bool arrival_posted_ = false;
  // Each opening has its own number: an event of an earlier one is dropped.
  std::atomic<unsigned> generation_{0};
};

void Win32SerialLine::Open(const PortEntry& entry) {
  Close();
  const std::string name = "COM" + std::to_string(entry.number);
  const HANDLE handle = ::CreateFileW(Wide(entry.open_path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    throw PortError(WindowsOpenFailureMessage(name, entry.device, error, SystemText(error)));
  }
  auto fail = [&](const std::string& what, DWORD error) {
    ::CloseHandle(handle);
    const std::string text = SystemText(error);
    throw PortError("Cannot open " + name + " (" + entry.device + "): " + what +
                    " (Windows error " + std::to_string(error) +
                    (text.empty() ? std::string() : ": " + text) +
                    "). Check the adapter's driver in Device Manager.");
  };
  ::SetupComm(handle, kDriverBuffer, kDriverBuffer);
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!::GetCommState(handle, &dcb)) fail("it does not take serial line settings", ::GetLastError());
  dcb.BaudRate = CBR_19200;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fParity = FALSE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fTXContinueOnXoff = TRUE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fAbortOnError = FALSE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  if (!::SetCommState(handle, &dcb)) {
    // A device without modem lines refuses DTR and RTS (error 50, "not
    // supported"): the line settings are set without them, and the two
    // lines asked for one by one, whose refusal is no error for the unit.
    const DWORD error = ::GetLastError();
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    if (!::SetCommState(handle, &dcb)) fail("it refuses 19200 baud, 8N1", error);
    ::EscapeCommFunction(handle, SETDTR);
    ::EscapeCommFunction(handle, SETRTS);
  }
  DCB set{};
  set.DCBlength = sizeof set;
  if (!::GetCommState(handle, &set) || set.BaudRate != CBR_19200 || set.ByteSize != 8 ||
      set.Parity != NOPARITY || set.StopBits != ONESTOPBIT) {
    fail("it does not keep 19200 baud, 8N1", kErrorNotSupported);
  }
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = kReadIntervalMs;
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = 0;
  timeouts.WriteTotalTimeoutMultiplier = kWriteMsPerByte;
  timeouts.WriteTotalTimeoutConstant = kWriteTimeoutMs;
  if (!::SetCommTimeouts(handle, &timeouts)) fail("it refuses its time-outs", ::GetLastError());

  handle_ = handle;
  stop_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  written_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    received_.clear();
    stopping_ = false;
    arrival_posted_ = false;
  }
  // The driver's read time-outs run on the system's timer: a millisecond
  // one while the port is open, else an answer could wait a tick (15.6 ms).
  fine_timer_ = ::timeBeginPeriod(1) == TIMERR_NOERROR;
  const unsigned generation = ++generation_;
  reader_ = std::thread([this, handle, generation] { ReadLoop(handle, generation); });
}

void Win32SerialLine::Close() {
  if (handle_ == INVALID_HANDLE_VALUE) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  room_.notify_all();
  ::SetEvent(stop_);
  ::CancelIoEx(handle_, nullptr);
  if (reader_.joinable()) reader_.join();
  ++generation_;
  ::CloseHandle(handle_);
  ::CloseHandle(stop_);
  ::CloseHandle(written_);
  handle_ = INVALID_HANDLE_VALUE;
  stop_ = nullptr;
  written_ = nullptr;
  if (fine_timer_) ::timeEndPeriod(1);
  fine_timer_ = false;
  const std::lock_guard<std::mutex> lock(mutex_);
  received_.clear();
}

void Win32SerialLine::Write(std::string_view bytes) {
  if (handle_ == INVALID_HANDLE_VALUE) return;
  while (!bytes.empty()) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = written_;
    ::ResetEvent(written_);
    const DWORD size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 65536));
    DWORD done = 0;
    BOOL ok = ::WriteFile(handle_, bytes.data(), size, nullptr, &overlapped);
    if (ok || ::GetLastError() == ERROR_IO_PENDING) {
      // Waits until the driver has the bytes (the write time-outs bound it).
      ok = ::GetOverlappedResult(handle_, &overlapped, &done, TRUE);
    }
    if (!ok || done == 0) {
      PostLost(generation_);
      return;
    }
    bytes.remove_prefix(done);
  }
}

QByteArray Win32SerialLine::Read(qint64 max) {
  QByteArray chunk;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    const qint64 take = std::min<qint64>(max, received_.size());
    if (take <= 0) return chunk;
    chunk = received_.left(take);
    received_.remove(0, take);
  }
  room_.notify_all();
  return chunk;
}

void Win32SerialLine::PostArrived(unsigned generation) {
  QMetaObject::invokeMethod(
      context_,
      [this, generation] {
        {
          const std::lock_guard<std::mutex> lock(mutex_);
          arrival_posted_ = false;
        }
        if (generation == generation_ && events_.bytes_arrived) events_.bytes_arrived();
      },
      Qt::QueuedConnection);
}

void Win32SerialLine::PostLost(unsigned generation) {
  QMetaObject::invokeMethod(
      context_,
      [this, generation] {
        if (generation == generation_ && IsOpen() && events_.device_lost) events_.device_lost();
      },
      Qt::QueuedConnection);
}

void Win32SerialLine::ReadLoop(HANDLE handle, unsigned generation) {
  const HANDLE done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  char chunk[kReadChunk];
  int empty_reads = 0;
  for (;;) {
    {
      // The line holds at most kSerialReadBuffer; beyond it the driver's
      // buffer, and then the device, hold the rest.
      std::unique_lock<std::mutex> lock(mutex_);
      room_.wait(lock, [this] { return stopping_ || received_.size() < kSerialReadBuffer; });
      if (stopping_) break;
    }
    OVERLAPPED overlapped{};
    overlapped.hEvent = done;
    ::ResetEvent(done);
    DWORD got = 0;
    BOOL ok = ::ReadFile(handle, chunk, sizeof chunk, nullptr, &overlapped);
    DWORD error = ok ? ERROR_SUCCESS : ::GetLastError();
    if (ok || error == ERROR_IO_PENDING) {
      const HANDLE waits[2] = {done, stop_};
      if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
        ::CancelIoEx(handle, &overlapped);
        ::GetOverlappedResult(handle, &overlapped, &got, TRUE);
        break;
      }
      ok = ::GetOverlappedResult(handle, &overlapped, &got, FALSE);
      error = ok ? ERROR_SUCCESS : ::GetLastError();
    }
    if (!ok) {
      bool stopping = false;
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping = stopping_;
      }
      // An adapter pulled, or the other end of a terminal gone: reads fail
      // from now on.
      if (!stopping) PostLost(generation);
      break;
    }
    if (got == 0) {
      // No read should end without a byte; should a driver do so, the
      // reader does not spin on it.
      if (++empty_reads > 3 && ::WaitForSingleObject(stop_, 10) == WAIT_OBJECT_0) break;
      continue;
    }
    empty_reads = 0;
    bool post = false;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      received_.append(chunk, static_cast<qsizetype>(got));
      post = !arrival_posted_;
      arrival_posted_ = true;
    }
    if (post) PostArrived(generation);
  }
  ::CloseHandle(done);
}

}  // namespace

std::unique_ptr<SerialLine> MakeSerialLine(QObject* owner, SerialLine::Events events) {
  return std::make_unique<Win32SerialLine>(owner, std::move(events));
}

}  // namespace vardolin
