#include "platform/settings_place.h"

#include <shlobj.h>
#include <windows.h>

#include <string>

#include "platform/file_calls.h"

namespace vardolin {

std::filesystem::path OwnExecutablePath() {
  // The path may be longer than MAX_PATH; the call says so by filling the
  // whole buffer.
  std::wstring path(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 6; ++attempt) {
    const DWORD size =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (size == 0) return {};
    if (size < path.size()) {
      path.resize(size);
      return std::filesystem::path(path);
    }
    path.resize(path.size() * 2);
  }
  return {};
}

bool IsSystemFolder(const std::filesystem::path&) { return false; }

namespace {

// The user's roaming application data folder (%APPDATA%), as the shell
// knows it; the environment variable where the shell does not tell.
std::filesystem::path RoamingAppData() {
  PWSTR folder = nullptr;
  if (::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder) ==
          S_OK &&
      folder != nullptr) {
    std::filesystem::path path(folder);
    ::CoTaskMemFree(folder);
    return path;
  }
  if (folder != nullptr) ::CoTaskMemFree(folder);
  if (const wchar_t* variable = ::_wgetenv(L"APPDATA"); variable != nullptr && *variable) {
    const std::filesystem::path path(variable);
    if (path.is_absolute()) return path;
  }
  return {};
}

}  // namespace

UserSettingsPlace DefaultUserSettingsPlace() {
  UserSettingsPlace place;
  place.config_home = RoamingAppData();
  place.folder_name = "Vardolin";
  place.program_folder_usable = [](const std::filesystem::path& folder) {
    return files::MayCreateIn(files::PathText(folder));
  };
  return place;
}

}  // namespace vardolin
