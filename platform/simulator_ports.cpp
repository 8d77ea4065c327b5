#include "platform/simulator_ports.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace vardolin {

std::string SimulatorPortFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    return std::string(runtime) + "/kestrune-sim";
  }
  return "/tmp/kestrune-sim-" + std::to_string(::getuid());
}

std::vector<PublishedPort> ListPublishedPorts(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<PublishedPort> ports;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code link_ec;
    if (!it->is_symlink(link_ec)) continue;
    const fs::path target = fs::read_symlink(it->path(), link_ec);
    if (link_ec || !fs::exists(target, link_ec)) continue;
    ports.push_back({it->path().string(), target.string()});
  }
  std::sort(ports.begin(), ports.end(),
            [](const PublishedPort& a, const PublishedPort& b) { return a.link < b.link; });
  return ports;
}

}  // namespace vardolin
