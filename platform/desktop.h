#pragma once
// Whether the window program has a desktop to show its window on, asked
// before the toolkit starts (which would abort without one). One backend
// per system: platform/posix/desktop.cpp (an X or Wayland display, or a Qt
// platform chosen in QT_QPA_PLATFORM), platform/win32/desktop.cpp (a
// Windows program always starts on its session's desktop).

#include <optional>
#include <string>

namespace vardolin {

// Why there is no desktop, in a line for the user; nothing when there is one.
std::optional<std::string> MissingDesktop();

}  // namespace vardolin
