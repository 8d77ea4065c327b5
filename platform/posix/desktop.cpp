#include "platform/desktop.h"

#include <cstdlib>

namespace vardolin {

namespace {
bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}
}  // namespace

std::optional<std::string> MissingDesktop() {
  // A platform chosen in QT_QPA_PLATFORM (offscreen, for instance) needs none.
  if (Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM")) return std::nullopt;
  return std::string("no display: start it in a desktop session "
                     "(neither DISPLAY nor WAYLAND_DISPLAY is set)");
}

}  // namespace vardolin
