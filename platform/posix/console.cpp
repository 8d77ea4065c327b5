/*
 * Tells whether standard output is a terminal and how large it is.
 */
#include "platform/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace vardolin {

bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

std::optional<TerminalSize> StandardOutputSize() {
  winsize size{};
  // A terminal may report zero columns while its size is unset.
  if (!StandardOutputIsTerminal() || ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 ||
      size.ws_col == 0) {
    return std::nullopt;
  }
  return TerminalSize{size.ws_col, size.ws_row};
}

}  // namespace vardolin
