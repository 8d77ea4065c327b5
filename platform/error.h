#pragma once
// Errors raised inside event handlers.
//
// The program has no error codes: an operation that fails throws, the throw
// ends the handler that is running, and the handler guard (platform/guard.h)
// shows the message in the standard error box titled "Vardolin". The event
// loop then goes on with the next event.

#include <stdexcept>
#include <string>

namespace vardolin {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text taken from the unit that is not a decimal integer.
class ConversionError : public Error {
 public:
  using Error::Error;
};

// The serial port could not be opened (chooser cancelled, no port, busy, ...).
class PortError : public Error {
 public:
  using Error::Error;
};

}  // namespace vardolin
