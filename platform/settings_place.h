#pragma once
// Where the settings file may live on this system: beside the program, or,
// when the program's folder is no place for it, in the user's own
// configuration folder. One backend per system:
//   POSIX (platform/posix/settings_place.cpp): $XDG_CONFIG_HOME or ~/.config;
//     a program in the system's software tree (/usr, /opt, ...) or in a
//     folder this user may not write keeps its file there.
//   Windows (platform/win32/settings_place.cpp): %APPDATA%; a program in a
//     folder where this user cannot create a file (an installed program under
//     Program Files) keeps its file there.

#include <filesystem>
#include <functional>
#include <string>

namespace vardolin {

// The full path of the running program, or an empty path when the system does
// not tell it.
std::filesystem::path OwnExecutablePath();

// Where a program installed for all users keeps the file instead.
struct UserSettingsPlace {
  std::filesystem::path config_home;  // the user's configuration folder
  // Whether the program's own folder may hold the settings file.
  std::function<bool(const std::filesystem::path& folder)> program_folder_usable;
  std::string folder_name = "vardolin";  // the program's folder inside config_home
};

// Whether `folder` (made absolute, links followed) lies in the system's
// software tree: /usr, /opt, /etc, /boot, /bin, /sbin and /lib*. A program
// there is installed for all users, and nobody's settings belong beside it,
// not even root's. Always false on Windows, whose programs' folders are
// judged by whether a file can be created there.
bool IsSystemFolder(const std::filesystem::path& folder);

// The user's configuration folder and the test of the program's folder, as
// this system has them (see above).
UserSettingsPlace DefaultUserSettingsPlace();

}  // namespace vardolin
