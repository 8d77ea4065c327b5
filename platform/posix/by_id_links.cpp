// The links of /dev/serial/by-id (declared in platform/port_list.h): POSIX
// only, where udev names each USB serial adapter by what it says of itself.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/port_list.h"

namespace vardolin {

std::vector<ByIdLink> ListByIdLinks(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<ByIdLink> links;
  std::error_code ec;
  std::size_t looked_at = 0;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // A folder with a flood of entries is read only so far.
    if (++looked_at > 4 * kMaxListed) break;
    const std::string path = it->path().string();
    if (it->path().filename().string().size() > kMaxNameLength) continue;
    struct stat link_info {};
    struct stat device_info {};
    if (::lstat(path.c_str(), &link_info) != 0 || !S_ISLNK(link_info.st_mode)) continue;
    if (::stat(path.c_str(), &device_info) != 0 || !S_ISCHR(device_info.st_mode)) continue;
    std::error_code canonical_ec;
    const fs::path device = fs::canonical(it->path(), canonical_ec);
    if (canonical_ec) continue;
    links.push_back({path, device.string(),
                     static_cast<std::int64_t>(link_info.st_ctim.tv_sec) * 1000000000 +
                         link_info.st_ctim.tv_nsec});
  }
  std::sort(links.begin(), links.end(),
            [](const ByIdLink& a, const ByIdLink& b) { return a.path < b.path; });
  if (links.size() > kMaxListed) links.resize(kMaxListed);
  return links;
}

}  // namespace vardolin
