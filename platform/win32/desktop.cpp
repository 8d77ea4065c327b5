#include "platform/desktop.h"

namespace vardolin {

std::optional<std::string> MissingDesktop() { return std::nullopt; }

}  // namespace vardolin
