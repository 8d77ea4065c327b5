#pragma once
// The terminal a headless program writes to. One backend per system:
// platform/posix/console.cpp (isatty, TIOCGWINSZ), platform/win32/
// console.cpp (the console's screen buffer; lines are redrawn with the
// console's escape sequences, which Windows 10 and later understand once
// asked to).

#include <optional>

namespace vardolin {

struct TerminalSize {
  int columns = 0;
  int rows = 0;
};

// Whether standard output is a terminal that lines may be redrawn on.
bool StandardOutputIsTerminal();

// The size of that terminal; nothing when it is none or does not tell.
std::optional<TerminalSize> StandardOutputSize();

}  // namespace vardolin
