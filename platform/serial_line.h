#pragma once
// The serial line under the serial-port component (ComPort): opening a
// device at the unit's settings, writing, and the bytes received. One
// backend per system, chosen by the build:
//   POSIX (platform/posix/serial_line.cpp): QSerialPort on the device node.
//   Windows (platform/win32/serial_line.cpp): CreateFile on \\.\COMn,
//     overlapped reads on a thread of the line's own.
// Both deliver their events on the thread that made the line (the
// user-interface thread). What the component does with the bytes (its
// bound, its announcements, finding a lost device again) is the same on
// every system and lives in platform/com_port.cpp.

#include <QByteArray>
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/port_list.h"

namespace vardolin {

class SerialLine {
 public:
  struct Events {
    std::function<void()> bytes_arrived;  // BytesAvailable() grew
    // The device went away under the open line (adapter pulled, simulator
    // stopped, a read or write error). The line is still open: the
    // component closes it.
    std::function<void()> device_lost;
  };

  virtual ~SerialLine() = default;

  // Opens the device of `entry` (its open_path) at 19200 baud, 8 data bits,
  // no parity, 1 stop bit, no flow control, DTR and RTS on; a device
  // without modem lines (a pseudo-terminal) refuses those two, which is not
  // an error. Throws PortError with a message that a user of this system
  // can act on, naming the port as "COM<entry.number>"; the line is closed
  // then.
  virtual void Open(const PortEntry& entry) = 0;
  virtual bool IsOpen() const = 0;
  virtual void Close() = 0;
  // Writes the bytes and hands them to the device before it returns.
  virtual void Write(std::string_view bytes) = 0;
  // Received bytes that Read() would give now.
  virtual qint64 BytesAvailable() const = 0;
  // Received bytes that the system holds for the line and the line has not
  // taken yet (the terminal's input queue, the driver's).
  virtual qint64 HeldBySystem() const = 0;
  // Takes up to `max` received bytes. The line holds at most
  // kSerialReadBuffer itself and leaves the rest in the device.
  virtual QByteArray Read(qint64 max) = 0;
};

// The line of this system; its events are delivered on the calling thread.
std::unique_ptr<SerialLine> MakeSerialLine(QObject* owner, SerialLine::Events events);

// The bytes a line holds between the device and the component at most.
inline constexpr qsizetype kSerialReadBuffer = 64 * 1024;

}  // namespace vardolin
