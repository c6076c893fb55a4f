// The file services on POSIX systems: the queries and reading. A save's
// examination and methods are in disk_save_posix.cpp, the saves prepared
// early in disk_prepared_posix.cpp.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "base/write_all.h"
#include "fsutil/directories_posix.h"
#include "fsutil/disk_posix.h"

namespace strforge {
namespace posix {

FileId IdOf(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

FileStamp StampOf(const struct stat& st) {
  FileStamp stamp;
  stamp.id = IdOf(st);
  stamp.size = static_cast<uint64_t>(st.st_size);
  stamp.modified = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  stamp.changed = int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
  return stamp;
}

namespace {

class PosixInputFile : public InputFile {
 public:
  // `st` is what fstat said right after the open, if it said anything:
  // the size and the stamp both, from one look.
  PosixInputFile(int fd, const struct stat* st) : fd_(fd) {
    if (!st) return;
    size_ = static_cast<uint64_t>(st->st_size);
    regular_ = S_ISREG(st->st_mode);
    if (regular_) stamp_ = StampOf(*st);
  }
  ~PosixInputFile() override { close(fd_); }

  uint64_t Size() override { return size_; }
  bool HasSize() override { return regular_; }

  bool Stamp(FileStamp* stamp) override {
    if (regular_) *stamp = stamp_;
    return regular_;
  }

  size_t Read(void* buffer, size_t count, SysError* error) override {
    char* p = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < count) {
      ssize_t n = read(fd_, p + done, std::min<size_t>(count - done, 1 << 30));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) *error = errno;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    return done;
  }

  bool Rewind() override { return regular_ && lseek(fd_, 0, SEEK_SET) == 0; }

 private:
  int fd_;
  uint64_t size_ = 0;
  bool regular_ = false;
  FileStamp stamp_;
};

}  // namespace

bool WriteAll(int fd, std::string_view bytes, SysError* error) {
  int failed = strforge::WriteAll(fd, bytes);
  if (failed != 0) *error = failed == kNothingWritten ? ENOSPC : failed;
  return failed == 0;
}

std::string TemporaryName() {
  static std::atomic<unsigned> counter{0};
  static const unsigned long process = static_cast<unsigned long>(getpid());
  char name[64];
  std::snprintf(name, sizeof name, ".strforge-%lx-%x.tmp", process, counter++);
  return name;
}

void KeepModeAndOwner(int fd, const struct stat& old) {
  if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), old.st_gid)) {
    // not ours to give
  }
  fchmod(fd, old.st_mode & 07777);
}

bool SameModeAndOwner(const struct stat& made, const struct stat& old) {
  return made.st_uid == old.st_uid && made.st_gid == old.st_gid &&
         (made.st_mode & 07777) == (old.st_mode & 07777);
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int OpenUnnamedBeside(const std::string& path) {
  constexpr int kFlags = O_WRONLY | O_TMPFILE | O_CLOEXEC;
  const At at = AtOf(path);
  if (at.dir != AT_FDCWD) return openat(at.dir, ".", kFlags, 0666);
  const std::string dir = DirectoryOf(path);
  return open(dir.empty() ? "." : dir.c_str(), kFlags, 0666);
}

bool LinkUnnamed(int fd, const std::string& target) {
  const At at = AtOf(target);
  // Linking the descriptor itself saves the walk through /proc's magic
  // link, about a tenth of a new file's cost. Kernels before 6.10 allow it
  // only with a privilege and say ENOENT (or EPERM) without one: once
  // /proc then links where it did not, this process links through /proc.
  static std::atomic<bool> descriptor_links{true};
  if (descriptor_links.load(std::memory_order_relaxed)) {
    if (linkat(fd, "", at.dir, at.name, AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT && errno != EPERM) return false;
  }
  const int reason = errno;
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  if (linkat(AT_FDCWD, self, at.dir, at.name, AT_SYMLINK_FOLLOW) == 0) {
    descriptor_links.store(false, std::memory_order_relaxed);
    return true;
  }
  // Neither way: the reason of the first, where it was tried, is the one
  // that counts (a directory gone), unless /proc tells of more.
  if (errno == ENOENT && descriptor_links.load(std::memory_order_relaxed)) errno = reason;
  return false;
}

namespace {

class PosixDisk : public Disk {
 public:
  bool FileExists(const std::string& path) override {
    struct stat st;
    const At at = AtOf(path);
    return fstatat(at.dir, at.name, &st, 0) == 0 && !S_ISDIR(st.st_mode);
  }

  bool DirectoryExists(const std::string& path) override {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  bool MakeDirectory(const std::string& path, SysError* error) override {
    if (mkdir(path.c_str(), 0777) == 0) {
      saves_.Made(path);
      return true;
    }
    *error = errno;
    return false;
  }

  std::string CurrentDirectory() override {
    std::string buffer(PATH_MAX, '\0');
    while (!getcwd(buffer.data(), buffer.size())) {
      if (errno != ERANGE) return std::string();
      buffer.resize(buffer.size() * 2);
    }
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
  }

  bool ListDirectory(const std::string& dir, std::vector<DirEntry>* entries,
                     SysError* error) override {
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) {
      *error = errno;
      return false;
    }
    while (struct dirent* e = readdir(d)) {
      DirEntry entry{e->d_name, e->d_type == DT_DIR};
      if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
        // A link counts as what it leads to.
        struct stat st;
        entry.is_dir = stat((dir + e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      }
      entries->push_back(std::move(entry));
    }
    closedir(d);
    // Byte order of names, so that a run is reproducible.
    std::sort(entries->begin(), entries->end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return true;
  }

  // The system refuses a path of PATH_MAX bytes with its NUL or more.
  size_t PathLimit() override { return PATH_MAX - 1; }

  bool DirectoryIdentity(const std::string& path, FileId* id) override {
    return FileIdentity(path, id);
  }

  std::unique_ptr<InputFile> OpenForRead(const std::string& path,
                                         SysError* error) override {
    // Non-blocking, so that a FIFO without a writer opens (and reads as
    // empty) instead of waiting.
    const At at = AtOf(path);
    int fd = openat(at.dir, at.name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      *error = errno;
      return nullptr;
    }
    // A directory opens here, but is no file to read.
    struct stat st;
    const bool known = fstat(fd, &st) == 0;
    if (known && S_ISDIR(st.st_mode)) {
      close(fd);
      *error = EISDIR;
      return nullptr;
    }
    // Reads of a regular file never wait, whatever the flag says: only
    // other files need it cleared, and a batch saves two calls a file.
    if (!known || !S_ISREG(st.st_mode)) {
      int flags = fcntl(fd, F_GETFL);
      if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return std::make_unique<PosixInputFile>(fd, known ? &st : nullptr);
  }

  std::unique_ptr<SaveHandle> ExamineDestination(const std::string& path, SaveAccess access,
                                                 SysError* error,
                                                 PreparedSave* prepared) override {
    return saves_.Examine(path, access, error, prepared);
  }

  bool Save(SaveHandle& handle, std::string_view bytes, SysError* error) override {
    return saves_.Save(handle, bytes, error);
  }

  std::unique_ptr<PreparedSave> PrepareSave(const std::string& path, std::string_view bytes,
                                            bool name_now) override {
    return saves_.Prepare(path, bytes, name_now);
  }

  bool RegularFileStamp(const std::string& path, FileStamp* stamp) override {
    struct stat st;
    const At at = AtOf(path);
    if (fstatat(at.dir, at.name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
      return false;
    }
    *stamp = posix::StampOf(st);
    return true;
  }

  bool FileIdentity(const std::string& path, FileId* id) override {
    struct stat st;
    const At at = AtOf(path);
    if (fstatat(at.dir, at.name, &st, 0) != 0) return false;
    *id = IdOf(st);
    return true;
  }

  bool StampOf(const std::string& path, FileStamp* stamp) override {
    struct stat st;
    const At at = AtOf(path);
    if (fstatat(at.dir, at.name, &st, 0) != 0) return false;
    *stamp = posix::StampOf(st);
    return true;
  }

  bool SavedOver(const FileId& id) override { return saves_.SavedOver(id); }

  std::string ErrorText(SysError error) override { return std::strerror(error); }
  bool ShortOfResources(SysError error) const override {
    return error == EMFILE || error == ENFILE || error == ENOMEM;
  }

 private:
  Saves saves_{
      [this](int descriptor, std::string_view bytes) { BeforeWriteThrough(descriptor, bytes); }};
};

}  // namespace
}  // namespace posix

Disk& RealDisk() {
  static posix::PosixDisk disk;
  return disk;
}

std::unique_ptr<Disk> NewRealDisk() { return std::make_unique<posix::PosixDisk>(); }

}  // namespace strforge
