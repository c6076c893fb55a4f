// The file services on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

#include "fsutil/disk.h"
#include "fsutil/interruption.h"

namespace strforge {
namespace {

class PosixInputFile : public InputFile {
 public:
  // `size` is what fstat said right after the open.
  PosixInputFile(int fd, uint64_t size) : fd_(fd), size_(size) {}
  ~PosixInputFile() override { close(fd_); }

  uint64_t Size() override { return size_; }

  size_t Read(void* buffer, size_t count) override {
    char* p = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < count) {
      ssize_t n = read(fd_, p + done, std::min<size_t>(count - done, 1 << 30));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    return done;
  }

 private:
  int fd_;
  uint64_t size_;
};

bool WriteAll(int fd, std::string_view bytes, SysError* error) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done,
                      std::min<size_t>(bytes.size() - done, 1 << 30));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = n < 0 ? errno : ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes the bytes and closes the file.
bool WriteInPlace(int fd, std::string_view bytes, SysError* error) {
  bool ok = WriteAll(fd, bytes, error);
  if (close(fd) != 0 && ok) {
    *error = errno;
    ok = false;
  }
  return ok;
}

// Overwrites an existing regular file where no temporary file can be made
// beside it. The room for the new length is reserved before any old byte
// is touched, so that a full disk fails with the old contents whole; only
// then do the bytes go over them, and the file is cut to their length.
bool OverwriteInPlace(int fd, std::string_view bytes, SysError* error) {
  InterruptionsHeld held;  // an interruption waits for the last byte
  const off_t length = static_cast<off_t>(bytes.size());
  struct stat st;
  if (fstat(fd, &st) == 0 && length > st.st_size) {
    const int reason = posix_fallocate(fd, st.st_size, length - st.st_size);
    if (reason != 0) {
      // Whatever part of the room was had goes again.
      if (ftruncate(fd, st.st_size) != 0) { /* the old bytes are untouched */ }
      close(fd);
      *error = reason;
      return false;
    }
  }
  bool ok = WriteAll(fd, bytes, error);
  if (ok && ftruncate(fd, length) != 0) {
    *error = errno;
    ok = false;
  }
  if (close(fd) != 0 && ok) {
    *error = errno;
    ok = false;
  }
  return ok;
}

// Creates a new temporary file in `dir` (which ends with "/" or is empty)
// and puts its name in *temp, recorded as the live temporary file. It is
// made like any new file, with 0666 less the umask, so a new destination
// needs no mode change afterwards. O_EXCL refuses any name that exists, a
// link included.
int CreateTemporary(const std::string& dir, std::string* temp) {
  InterruptionsHeld held;
  static unsigned counter = 0;
  static const unsigned long process = static_cast<unsigned long>(getpid());
  for (int attempt = 0; attempt < 1000; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, ".strforge-%lx-%x.tmp", process, counter++);
    *temp = dir + name;
    int fd = open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) RecordTemporary(*temp);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Where the bytes for `path` go: symlinks are followed to the name at their
// end, so that the target is replaced and the links stay. That name need
// not exist yet, as behind a dangling link.
std::string FollowLinks(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    char buffer[PATH_MAX];
    ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<size_t>(n) == sizeof buffer) break;
    std::string target(buffer, static_cast<size_t>(n));
    path = target[0] == '/' ? target : DirectoryOf(path) + target;
  }
  return path;
}

// Makes a new file at `target`, which does not exist, from an unnamed file
// in its directory that is given the name only once it holds every byte:
// no temporary name is ever seen, and nothing is left behind by a crash.
// Cheaper than a named temporary file and a rename. False, with nothing
// done, where the system or the file system cannot: *unsupported is then
// set and the caller takes the named way, which gives its own reasons.
bool CreateLinkedIn(const std::string& target, std::string_view bytes, SysError* error,
                    bool* unsupported) {
  // Once linking has failed for want of /proc or of the right, every file
  // would be written twice: the named way is taken from then on.
  static bool linking_works = true;
  if (!linking_works) {
    *unsupported = true;
    return false;
  }
  const std::string dir = DirectoryOf(target);
  int fd = open(dir.empty() ? "." : dir.c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
  if (fd < 0) {
    *unsupported = true;
    return false;
  }
  if (!WriteAll(fd, bytes, error)) {
    close(fd);  // the unnamed file goes with it
    return false;
  }
  // Linking through /proc needs no privilege, unlike AT_EMPTY_PATH.
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  if (linkat(AT_FDCWD, self, AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    if (errno != EEXIST) linking_works = false;  // else the name was taken meanwhile
    close(fd);
    *unsupported = true;
    return false;
  }
  if (close(fd) != 0) {
    *error = errno;
    unlink(target.c_str());  // new, and ours: not known to be whole
    return false;
  }
  return true;
}

// Writes the bytes to a temporary file beside `target` and renames it over
// `target`. `old` is the file being replaced, if there is one; `flags` the
// access it opened with.
bool ReplaceRegularFile(const std::string& target, std::string_view bytes,
                        const struct stat* old, int flags, SysError* error) {
  if (!old) {
    bool unsupported = false;
    if (CreateLinkedIn(target, bytes, error, &unsupported)) return true;
    if (!unsupported) return false;
  }
  std::string temp;
  int fd = CreateTemporary(DirectoryOf(target), &temp);
  if (fd < 0) {
    const int reason = errno;
    if (old && (reason == EACCES || reason == EPERM)) {
      // The directory takes no new file, but the file itself may be
      // written: overwriting it in place is the only way to save there.
      int in_place = open(target.c_str(), flags);
      if (in_place >= 0) return OverwriteInPlace(in_place, bytes, error);
    }
    *error = reason;
    return false;
  }
  bool ok = WriteAll(fd, bytes, error);
  if (ok && old) {
    // The new file takes the old one's place: same permission bits and,
    // where we may, the same owner.
    if (fchown(fd, old->st_uid, old->st_gid) != 0) { /* not ours to give */ }
    fchmod(fd, old->st_mode & 07777);
  }
  if (close(fd) != 0 && ok) {
    *error = errno;
    ok = false;
  }
  InterruptionsHeld held;  // renamed or removed, and forgotten, in one step
  if (ok && rename(temp.c_str(), target.c_str()) != 0) {
    *error = errno;
    ok = false;
  }
  if (!ok) unlink(temp.c_str());
  ForgetTemporary();
  return ok;
}

// A conversion asks twice in a row whether its source exists: the driver,
// then the load. The second question gets the first one's answer, once,
// unless the thread changed the disk in between. Each thread has its own:
// threads that read ahead ask about other files.
struct ExistsMemo {
  bool asked = false;
  std::string path;
  bool answer = false;
};
thread_local ExistsMemo memo;

class PosixDisk : public Disk {
 public:
  bool FileExists(const std::string& path) override {
    if (memo.asked && path == memo.path) {
      memo.asked = false;
      return memo.answer;
    }
    struct stat st;
    memo.answer = stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    memo.asked = true;
    memo.path = path;
    return memo.answer;
  }

  bool DirectoryExists(const std::string& path) override {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  bool MakeDirectory(const std::string& path) override {
    memo.asked = false;
    return mkdir(path.c_str(), 0777) == 0;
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

  bool ListDirectory(const std::string& dir,
                     std::vector<DirEntry>* entries) override {
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return false;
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

  bool DirectoryIdentity(const std::string& path, FileId* id) override {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    id->volume = static_cast<uint64_t>(st.st_dev);
    id->index = static_cast<uint64_t>(st.st_ino);
    return true;
  }

  std::unique_ptr<InputFile> OpenForRead(const std::string& path,
                                         SysError* error) override {
    // Non-blocking, so that a FIFO without a writer opens (and reads as
    // empty) instead of waiting.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
    return std::make_unique<PosixInputFile>(fd, known ? static_cast<uint64_t>(st.st_size) : 0);
  }

  bool ReplaceFile(const std::string& path, std::string_view bytes,
                   SaveAccess access, SysError* error) override {
    memo.asked = false;
    const int flags = (access == SaveAccess::ReadWrite ? O_RDWR : O_WRONLY) | O_CLOEXEC;
    if (path.empty()) {
      *error = ENOENT;
      return false;
    }
    // lstat first: it settles the common cases, nothing there yet or a
    // plain file, in one call; only a link takes the second.
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) {
        *error = errno;  // a path through a file, no access, ...
        return false;
      }
      return ReplaceRegularFile(path, bytes, nullptr, flags, error);
    }
    const bool link = S_ISLNK(st.st_mode);
    if (link && stat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) {
        *error = errno;  // a link that loops, ...
        return false;
      }
      // A link to nothing: the file is made where the links lead.
      return ReplaceRegularFile(FollowLinks(path), bytes, nullptr, flags, error);
    }
    // An existing destination must open with the access asked for, or it
    // stays untouched.
    int fd = open(path.c_str(), flags | O_NONBLOCK);
    if (fd < 0) {
      *error = errno;
      return false;
    }
    if (S_ISREG(st.st_mode)) {
      close(fd);
      saved_over_.insert({static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)});
      return ReplaceRegularFile(link ? FollowLinks(path) : path, bytes, &st, flags, error);
    }
    // A device or a FIFO is written in place, never replaced.
    int file_flags = fcntl(fd, F_GETFL);
    if (file_flags >= 0) fcntl(fd, F_SETFL, file_flags & ~O_NONBLOCK);
    return WriteInPlace(fd, bytes, error);
  }

  bool RegularFileIdentity(const std::string& path, FileId* id) override {
    memo.asked = false;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    id->volume = static_cast<uint64_t>(st.st_dev);
    id->index = static_cast<uint64_t>(st.st_ino);
    return true;
  }

  bool SavedOver(const FileId& id) override {
    return saved_over_.count({id.volume, id.index}) != 0;
  }

  std::string ErrorText(SysError error) override { return std::strerror(error); }

 private:
  // The regular files that saves replaced or overwrote, by device and inode.
  std::set<std::pair<uint64_t, uint64_t>> saved_over_;
};

}  // namespace

Disk& RealDisk() {
  static PosixDisk disk;
  return disk;
}

}  // namespace strforge
