// Real files for the tests that go through the file system: a temporary
// directory that is removed with everything in it, and whole-file reads and
// writes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "base/exception.h"

namespace strforge {

// A fresh, empty directory under the system's temporary directory.
class TempDir {
 public:
  TempDir() {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device random;
    for (;;) {
      path_ = base / ("strforge-test-" + std::to_string(random()));
      if (std::filesystem::create_directory(path_)) break;
    }
  }
  ~TempDir() {
    std::error_code ignored;
    // Make anything a test made read-only removable again.
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(path_, ignored)) {
      if (!entry.is_symlink(ignored)) {
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
      }
    }
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of `name` ("a" or "a/b") inside the directory, as the tool
  // takes paths.
  std::string operator/(const std::string& name) const {
    return (path_ / name).make_preferred().string();
  }

  // The names in the directory, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};

// The code of the failure an operation raises, or 0 when it raises none.
inline uint32_t CodeOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const Exception& e) {
    return e.ErrorCode;
  }
  return 0;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// True on a system with POSIX paths (symlinks, permission bits, /dev).
// Asked at run time: the Windows build also runs where "/dev" may be seen
// through a drive mapping.
inline bool PosixFileSystem() {
  return std::filesystem::path::preferred_separator == '/';
}

// Makes the file read-only (the read-only attribute on Windows). False when
// the file can still be written then, as it can for root.
inline bool MakeReadOnly(const std::string& path) {
  namespace fs = std::filesystem;
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  std::ofstream probe(path, std::ios::binary | std::ios::app);
  return !probe.is_open();
}

}  // namespace strforge
