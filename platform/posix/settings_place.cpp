/*
 * Finds the running executable's path and the user's configuration folder, and judges whether a
 * folder is fit for settings. DefaultUserSettingsPlace() bundles the configuration folder with
 * that test, which refuses system folders and those the user may not write.
 */
#include "platform/settings_place.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <iterator>
#include <system_error>

namespace vardolin {

std::filesystem::path OwnExecutablePath() {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : path;
}

bool IsSystemFolder(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path full = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  if (ec) full = folder.lexically_normal();
  const auto first = full.begin();
  // For /usr/local/bin the first element is / and the second usr, so top is usr; / itself has no
  // second and does not count.
  if (first == full.end() || *first != "/") return false;
  const auto second = std::next(first);
  if (second == full.end()) return false;
  const std::string top = second->string();
  return top == "usr" || top == "opt" || top == "etc" || top == "boot" || top == "bin" ||
         top == "sbin" || top.starts_with("lib");
}

UserSettingsPlace DefaultUserSettingsPlace() {
  UserSettingsPlace place;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask.
  if (xdg != nullptr && std::filesystem::path(xdg).is_absolute()) {
    place.config_home = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
      const passwd* entry = ::getpwuid(::getuid());
      home = entry != nullptr ? entry->pw_dir : "";
    }
    place.config_home = std::filesystem::path(home) / ".config";
  }
  place.folder_name = "vardolin";
  place.program_folder_usable = [](const std::filesystem::path& folder) {
    return !IsSystemFolder(folder) && ::access(folder.c_str(), W_OK) == 0;
  };
  return place;
}

}  // namespace vardolin
