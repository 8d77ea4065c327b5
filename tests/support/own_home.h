#pragma once
// Every test process runs with a home of its own: HOME and the XDG folders
// point into a fresh folder that is removed when the process ends. What the
// toolkit or the program keeps per user (the file dialogs' history in
// ~/.config/QtProject.conf, the settings file, the simulator's ports in the
// runtime folder) then never reaches the real home of whoever runs the
// suite, and no test sees what another left there.

// Under wine (the Windows build's tests) the prefix in the build folder is
// the home already, and the POSIX calls are not there: nothing to do.

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace vardolin::testing {

#if defined(_WIN32)
class OwnHome {};
#else
class OwnHome {
 public:
  OwnHome() {
    std::string pattern = TempRoot() + "/vardolin-home-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("vardolin tests: cannot make a home of the test's own");
      std::exit(2);
    }
    root_ = pattern;
    Point("HOME", "home");
    Point("XDG_CONFIG_HOME", "home/.config");
    Point("XDG_CACHE_HOME", "home/.cache");
    Point("XDG_DATA_HOME", "home/.local/share");
    Point("XDG_STATE_HOME", "home/.local/state");
    Point("XDG_RUNTIME_DIR", "runtime");
  }
  ~OwnHome() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  OwnHome(const OwnHome&) = delete;
  OwnHome& operator=(const OwnHome&) = delete;

 private:
  // TMPDIR as the suite's runner set it, when it names a real folder by an
  // absolute path of sane length; /tmp otherwise.
  static std::string TempRoot() {
    const char* tmp = std::getenv("TMPDIR");
    if (tmp == nullptr || tmp[0] != '/' || std::string(tmp).size() > 200) return "/tmp";
    struct stat info {};
    if (::stat(tmp, &info) != 0 || !S_ISDIR(info.st_mode)) return "/tmp";
    return tmp;
  }
  void Point(const char* variable, const std::string& below) {
    const std::string path = root_ + "/" + below;
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    ::chmod(path.c_str(), 0700);  // as a runtime folder must be, and a home is
    ::setenv(variable, path.c_str(), 1);
  }

  std::string root_;
};
#endif

}  // namespace vardolin::testing
