#include "fsutil/directories_posix.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <string_view>
#include <utility>

namespace strforge::posix {
namespace {

// A source's directory and a destination's: the two that each file names.
constexpr size_t kKept = 2;

// Descriptors are kept only where the process may open plenty: under a
// low limit of open files every descriptor goes to the files themselves.
bool Keeps() {
  static const bool keeps = [] {
    struct rlimit limit;
    return getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur >= 256;
  }();
  return keeps;
}

class Directories {
 public:
  Directories() = default;
  Directories(const Directories&) = delete;
  Directories& operator=(const Directories&) = delete;
  ~Directories() {
    for (const Kept& kept : kept_) {
      if (kept.fd >= 0) close(kept.fd);
    }
  }

  // The descriptor of `dir` (which ends with "/"), kept first from now on;
  // -1 where it cannot be opened, as a directory yet to be made.
  int Find(std::string_view dir) {
    for (size_t i = 0; i < kKept; ++i) {
      if (kept_[i].fd < 0 || kept_[i].dir != dir) continue;
      std::swap(kept_[0], kept_[i]);
      return kept_[0].fd;
    }
    std::string name(dir);
    const int fd = open(name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    Kept& last = kept_[kKept - 1];
    if (last.fd >= 0) close(last.fd);
    last = {std::move(name), fd};
    std::swap(kept_[0], last);
    return fd;
  }

 private:
  struct Kept {
    std::string dir;
    int fd = -1;
  };
  std::array<Kept, kKept> kept_;
};

thread_local Directories directories;

}  // namespace

At AtOf(const std::string& path) {
  const At whole{AT_FDCWD, path.c_str()};
  // A path the system refuses as too long stays refused; a relative one is
  // looked up from the current directory already (and a descriptor kept for
  // it would not follow a change of that directory); one at the root is short.
  if (path.size() >= PATH_MAX || path[0] != '/' || !Keeps()) return whole;
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0 || slash + 1 == path.size()) return whole;
  const int fd = directories.Find(std::string_view(path).substr(0, slash + 1));
  return fd < 0 ? whole : At{fd, path.c_str() + slash + 1};
}

}  // namespace strforge::posix
