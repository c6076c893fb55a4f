#include "fsutil/made_directories_posix.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <string_view>


namespace strforge::posix {
namespace {

// File systems that compare names byte for byte, unless a directory folds
// case (ext4, f2fs and tmpfs can be told to, directory by directory).
bool ExactNames(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  struct statfs fs;
  bool exact = fstatfs(fd, &fs) == 0;
  if (exact) {
    switch (static_cast<unsigned long>(fs.f_type)) {
      case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
      case TMPFS_MAGIC:
      case XFS_SUPER_MAGIC:
      case BTRFS_SUPER_MAGIC:
      case F2FS_SUPER_MAGIC:
      case OVERLAYFS_SUPER_MAGIC:  // a container's: its layers fold no case
        break;
      default:
        exact = false;
    }
  }
  int flags = 0;
  constexpr int kCaseFold = 0x40000000;  // FS_CASEFOLD_FL
  if (exact) exact = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & kCaseFold) == 0;
  close(fd);
  return exact;
}

}  // namespace

void MadeDirectories::Made(const std::string& path) {
  Claim(path);
  if (path.empty() || !ExactNames(path)) return;
  made_.insert(path.back() == '/' ? path : path + "/");
  last_dir_.clear();
  last_made_ = false;
}

bool MadeDirectories::Claim(const std::string& path) {
  if (made_.empty()) return false;
  const size_t slash = path.rfind('/');
  const std::string_view dir(path.data(), slash == std::string::npos ? 0 : slash + 1);
  if (dir.empty()) return false;
  if (dir != last_dir_) {
    last_dir_.assign(dir);
    last_made_ = made_.count(last_dir_) != 0;
  }
  return last_made_ && put_.insert(std::hash<std::string>{}(path)).second;
}

}  // namespace strforge::posix
