#pragma once
// What the device link relies on of the serial-port component.
//
// The product's implementation is ComPort (platform/com_port.h, on
// QSerialPort); tests use a recording fake. Everything here runs on the
// user-interface thread.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vardolin {

class SerialPort {
 public:
  virtual ~SerialPort() = default;

  // The chosen port, 1-based ("COM<n>"); 0 while no port has been chosen.
  // Read it at the moment of every test: it can change from 0 to a number
  // when the first send opens the port.
  virtual std::uint16_t ComNumber() const = 0;

  // Sends the bytes as they are (callers add CR LF or byte 26). A closed
  // port is opened first; on failure this throws PortError and the port
  // stays closed.
  virtual void PutString(std::string_view bytes) = 0;

  // Removes and returns the next received byte without waiting; 0 when
  // nothing is waiting (which the line receiver ignores as a control byte).
  virtual std::uint8_t GetChar() = 0;

  // Received bytes not read yet: those the component holds and those the
  // system holds for it. Tells which of the unit's bytes had arrived before
  // a command went out.
  virtual std::size_t BytesWaiting() const { return 0; }

  // The open port lost its device and waits for it to come back; PutString
  // then sends nothing, and raises nothing.
  virtual bool IsLost() const { return false; }
};

// The pause between commands. In the product it really stops the
// user-interface thread; tests record the requested lengths instead.
class Pause {
 public:
  virtual ~Pause() = default;
  virtual void Sleep(int milliseconds) = 0;
};

}  // namespace vardolin
