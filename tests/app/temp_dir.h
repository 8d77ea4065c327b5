/*
 * Gives a test a private directory under GoogleTest's temporary folder, plus helpers that move
 * whole files as raw bytes. The TempDir object owns the directory, so paths built from it are good
 * only while it lives.
 */
#pragma once
// A fresh folder for one test, removed with everything in it afterwards.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

namespace vardolin::testing_support {

class TempDir {
 public:
  TempDir() {
    std::random_device random;
    std::error_code ec;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::filesystem::path candidate =
          std::filesystem::path(::testing::TempDir()) /
          ("vardolin-app-" + std::to_string(random()) + "-" + std::to_string(attempt));
      // True only when this call made the directory; a name already taken gives false, and the
      // next attempt draws another.
      if (std::filesystem::create_directory(candidate, ec)) {
        path_ = candidate;
        return;
      }
    }
    ADD_FAILURE() << "no temporary folder could be made in " << ::testing::TempDir();
  }
  ~TempDir() {
    // Empty when all attempts in the constructor failed, so there is nothing to remove.
    if (path_.empty()) return;
    std::error_code ec;
    namespace fs = std::filesystem;
    // Give back write permission that a test took away, so that removal works.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
      // Done before the increment, which is what opens this directory to descend into it.
      if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, ec);
    }
    fs::permissions(path_, fs::perms::owner_all, ec);
    fs::remove_all(path_, ec);
  }
  // A copy's destructor would delete the folder while the other object still uses it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A file that cannot be opened reads as an empty string.
inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace vardolin::testing_support
