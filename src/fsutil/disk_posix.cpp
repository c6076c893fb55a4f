// The file services on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "base/write_all.h"
#include "fsutil/disk.h"
#include "fsutil/disk_save.h"
#include "fsutil/interruption.h"

namespace strforge {
namespace {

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

class PosixInputFile : public InputFile {
 public:
  // `size` is what fstat said right after the open.
  PosixInputFile(int fd, uint64_t size) : fd_(fd), size_(size) {}
  ~PosixInputFile() override { close(fd_); }

  uint64_t Size() override { return size_; }

  bool Stamp(FileStamp* stamp) override {
    struct stat st;
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *stamp = StampOf(st);
    return true;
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

 private:
  int fd_;
  uint64_t size_;
};

bool WriteAll(int fd, std::string_view bytes, SysError* error) {
  int failed = strforge::WriteAll(fd, bytes);
  if (failed != 0) *error = failed == kNothingWritten ? ENOSPC : failed;
  return failed == 0;
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The path that the link at `path` leads to, as the system would take it;
// false when `path` is no link, or its target cannot be read.
bool NextHop(const std::string& path, std::string* next) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  char buffer[PATH_MAX];
  ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
  if (n <= 0 || static_cast<size_t>(n) == sizeof buffer) return false;
  std::string target(buffer, static_cast<size_t>(n));
  *next = target[0] == '/' ? target : DirectoryOf(path) + target;
  return true;
}

// Where the bytes for `path` go: symlinks are followed to the name at their
// end, so that the target is replaced and the links stay. That name need
// not exist yet, as behind a dangling link.
std::string FollowLinks(std::string path) {
  for (int hop = 0; hop < 40 && NextHop(path, &path); ++hop) {
  }
  return path;
}

// The descriptor that `path` names when it is an entry of this process's
// own descriptor directory (/proc/self/fd/N, /dev/fd/N, /proc/PID/fd/N,
// /proc/thread-self/fd/N, however the directory is reached), or -1.
int OwnDescriptorEntry(const std::string& path) {
  const std::string dir = DirectoryOf(path);
  const std::string name = path.substr(dir.size());
  const bool number = !name.empty() && name.size() <= 9 &&
                      name.find_first_not_of("0123456789") == std::string::npos;
  if (!number) return -1;
  char* real = realpath(dir.empty() ? "." : dir.c_str(), nullptr);
  if (!real) return -1;
  const std::string resolved = real;
  std::free(real);
  const std::string own = "/proc/" + std::to_string(getpid());
  const std::string task = own + "/task/";
  const bool ours =
      resolved == own + "/fd" ||
      (resolved.size() > task.size() + 3 && resolved.compare(0, task.size(), task) == 0 &&
       resolved.compare(resolved.size() - 3, 3, "/fd") == 0 &&
       resolved.find_first_not_of("0123456789", task.size()) == resolved.size() - 3);
  return ours ? std::atoi(name.c_str()) : -1;
}

// Follows the chain of links that begins at `path`, as the system would,
// and gives the descriptor of this process that one of its hops is (as
// /dev/stdout leads to /proc/self/fd/1), or -1 when none is.
int OwnDescriptorBehind(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    const int fd = OwnDescriptorEntry(path);
    if (fd >= 0) return fd;
    if (!NextHop(path, &path)) break;
  }
  return -1;
}

// What stands at a save's path.
struct Destination {
  Destination() = default;
  Destination(const Destination&) = delete;
  Destination& operator=(const Destination&) = delete;
  ~Destination() {
    if (fd >= 0) close(fd);
  }

  save::Found found = save::Found::kNothing;
  std::string target;   // the name the bytes go to: the path, or where its links end
  int flags = 0;        // the open flags of the access asked for
  struct stat st = {};  // of the existing file, links followed
  int fd = -1;          // kDeviceOrFifo: the file, opened with that access
  int own = -1;         // kOwnDescriptor: the process's, not closed here
};

// The process's descriptor `fd`, when it is open for writing: a
// kOwnDescriptor destination. Its access is what counts, not the one asked
// for: the bytes go through it, and nothing is read.
bool ExamineOwnDescriptor(int fd, Destination* d, SysError* error) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fstat(fd, &d->st) != 0) {
    *error = errno;
    return false;
  }
  if ((flags & O_ACCMODE) != O_WRONLY && (flags & O_ACCMODE) != O_RDWR) {
    *error = EBADF;  // what a write through it would say
    return false;
  }
  d->found = save::Found::kOwnDescriptor;
  d->own = fd;
  return true;
}

// The first step of a save: looks at the path (lstat; stat and the chain
// only behind a link) and opens an existing destination with the access
// asked for, so that one which may not be written fails here untouched.
// False, with the reason, for what no way can save to.
bool ExamineDestination(const std::string& path, SaveAccess access, Destination* d,
                        SysError* error) {
  d->flags = (access == SaveAccess::ReadWrite ? O_RDWR : O_WRONLY) | O_CLOEXEC;
  if (path.empty()) {
    *error = ENOENT;
    return false;
  }
  if (lstat(path.c_str(), &d->st) != 0) {
    if (errno != ENOENT) {
      *error = errno;  // a path through a file, no access, ...
      return false;
    }
    d->target = path;
    return true;
  }
  const bool link = S_ISLNK(d->st.st_mode);
  if (link) {
    // Whatever its chain leads to: to open it again would make a second
    // file of a pipe's or a log's one, and renaming over it would lose it.
    const int own = OwnDescriptorBehind(path);
    if (own >= 0) return ExamineOwnDescriptor(own, d, error);
  }
  if (link && stat(path.c_str(), &d->st) != 0) {
    if (errno != ENOENT) {
      *error = errno;  // a link that loops, ...
      return false;
    }
    // A link to nothing: the file is made where the links lead.
    d->target = FollowLinks(path);
    return true;
  }
  // Non-blocking, so that a FIFO without a reader fails instead of waiting.
  int fd = open(path.c_str(), d->flags | O_NONBLOCK);
  if (fd < 0) {
    *error = errno;
    return false;
  }
  if (S_ISREG(d->st.st_mode)) {
    close(fd);  // the ways open what they write themselves
    d->found = d->st.st_nlink > 1 ? save::Found::kLinkedFile : save::Found::kRegularFile;
    d->target = link ? FollowLinks(path) : path;
    return true;
  }
  d->found = save::Found::kDeviceOrFifo;
  d->target = path;
  d->fd = fd;
  return true;
}

// Links the unnamed file `fd` in at `target`. Linking through /proc needs
// no privilege, unlike AT_EMPTY_PATH.
bool LinkUnnamed(int fd, const std::string& target) {
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  return linkat(AT_FDCWD, self, AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// LinkIn: makes the new file at d.target from an unnamed file in its
// directory that is given the name only once it holds every byte: no
// temporary name is ever seen, and nothing is left behind by a crash.
// Cheaper than RenameOver. Where linking fails for want of /proc or of the
// right, *works turns false, and this run takes it no more.
save::Outcome LinkIn(const Destination& d, std::string_view bytes, SysError* error,
                     bool* works) {
  const std::string dir = DirectoryOf(d.target);
  int fd = open(dir.empty() ? "." : dir.c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
  if (fd < 0) return save::Outcome::kNotHere;
  if (!WriteAll(fd, bytes, error)) {
    close(fd);  // the unnamed file goes with it
    return save::Outcome::kFailed;
  }
  if (!LinkUnnamed(fd, d.target)) {
    if (errno != EEXIST) *works = false;  // else the name was taken meanwhile
    close(fd);
    return save::Outcome::kNotHere;
  }
  if (close(fd) != 0) {
    *error = errno;
    unlink(d.target.c_str());  // new, and ours: not known to be whole
    return save::Outcome::kFailed;
  }
  return save::Outcome::kSaved;
}

// Creates a new temporary file in `dir` (which ends with "/" or is empty)
// and puts its name in *temp: from here until CommitTemporary or
// DiscardTemporary, the one temporary name of the run, recorded for an
// interruption to remove. It is made like any new file, with 0666 less the
// umask, so a new destination needs no mode change afterwards. O_EXCL
// refuses any name that exists, a link included.
int CreateTemporary(const std::string& dir, std::string* temp) {
  InterruptionsHeld held;  // made and recorded in one step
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

// Renames the whole temporary file over the destination.
bool CommitTemporary(const std::string& temp, const std::string& target, SysError* error) {
  if (rename(temp.c_str(), target.c_str()) == 0) return true;
  *error = errno;
  return false;
}

void DiscardTemporary(const std::string& temp) { unlink(temp.c_str()); }

// The new file takes the old one's place: the same permission bits and,
// where the process may, the same owner.
void KeepModeAndOwner(int fd, const struct stat& old) {
  if (fchown(fd, old.st_uid, old.st_gid) != 0) { /* not ours to give */ }
  fchmod(fd, old.st_mode & 07777);
}

// RenameOver: writes the bytes to a temporary file beside d.target and
// renames it over d.target. Not here when the directory takes no new file.
save::Outcome RenameOver(const Destination& d, std::string_view bytes, SysError* error) {
  std::string temp;
  int fd = CreateTemporary(DirectoryOf(d.target), &temp);
  if (fd < 0) {
    *error = errno;
    return *error == EACCES || *error == EPERM ? save::Outcome::kNotHere
                                               : save::Outcome::kFailed;
  }
  bool ok = WriteAll(fd, bytes, error);
  if (ok && d.found == save::Found::kRegularFile) KeepModeAndOwner(fd, d.st);
  if (close(fd) != 0 && ok) {
    *error = errno;
    ok = false;
  }
  InterruptionsHeld held;  // renamed or removed, and forgotten, in one step
  if (ok && !CommitTemporary(temp, d.target, error)) ok = false;
  if (!ok) DiscardTemporary(temp);
  ForgetTemporary();
  return ok ? save::Outcome::kSaved : save::Outcome::kFailed;
}

// OverwriteReserved: overwrites the existing regular file d.target. The
// room for the new length is reserved before any old byte is touched, so
// that a full disk fails with the old contents whole; only then do the
// bytes go over them, and the file is cut to their length. Not here when
// the file no longer opens with the access asked for.
save::Outcome OverwriteReserved(const Destination& d, std::string_view bytes, SysError* error) {
  InterruptionsHeld held;  // an interruption waits for the last byte
  int fd = open(d.target.c_str(), d.flags);
  if (fd < 0) {
    *error = errno;
    return save::Outcome::kNotHere;
  }
  const off_t length = static_cast<off_t>(bytes.size());
  struct stat st;
  if (fstat(fd, &st) == 0 && length > st.st_size) {
    const int reason = posix_fallocate(fd, st.st_size, length - st.st_size);
    if (reason != 0) {
      // Whatever part of the room was had goes again.
      if (ftruncate(fd, st.st_size) != 0) { /* the old bytes are untouched */ }
      close(fd);
      *error = reason;
      return save::Outcome::kFailed;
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
  return ok ? save::Outcome::kSaved : save::Outcome::kFailed;
}

// WriteInPlace: writes the bytes into the device or FIFO that
// ExamineDestination opened, blocking from here on, and closes it.
save::Outcome WriteInPlace(Destination* d, std::string_view bytes, SysError* error) {
  const int fd = std::exchange(d->fd, -1);
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  bool ok = WriteAll(fd, bytes, error);
  if (close(fd) != 0 && ok) {
    *error = errno;
    ok = false;
  }
  return ok ? save::Outcome::kSaved : save::Outcome::kFailed;
}

// WriteThrough: writes the bytes through the process's own descriptor, at
// its position, and leaves it open. Into a regular file the write cannot
// wait for anyone, and an interruption waits for its last byte; a pipe or
// a terminal may wait for its reader, and is interrupted at once.
save::Outcome WriteThrough(const Destination& d, std::string_view bytes, SysError* error) {
  std::optional<InterruptionsHeld> held;
  if (S_ISREG(d.st.st_mode)) held.emplace();
  return WriteAll(d.own, bytes, error) ? save::Outcome::kSaved : save::Outcome::kFailed;
}

// The saves prepared ahead (the top of disk.h): unnamed files that hold
// the bytes of a later save, each with the path and the buffer it is for.
// Threads that read ahead add to them; the thread that saves takes them in
// their turn, or stops it all.
class PreparedFiles {
 public:
  ~PreparedFiles() { Stop(); }

  // Writes the bytes for `path` into an unnamed file in its directory;
  // the serial number of the prepared file, or 0 where none was made.
  uint64_t Prepare(const std::string& path, std::string_view bytes) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopped_ || Find(path) != files_.end()) return 0;
      ++writing_;
      begun_ = true;
    }
    int fd = -1;
    bool failed = false;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
      const std::string dir = DirectoryOf(path);
      fd = open(dir.empty() ? "." : dir.c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
      // A directory that the batch has yet to make is no failure: that
      // file is saved in order.
      if (fd < 0 && errno != ENOENT) failed = true;
      SysError error = 0;
      if (fd >= 0 && !WriteAll(fd, bytes, &error)) failed = true;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    --writing_;
    if (failed) StopLocked();
    if (stopped_ || fd < 0 || Find(path) != files_.end()) {
      if (fd >= 0) close(fd);
      if (writing_ == 0) written_.notify_all();
      return 0;
    }
    files_.push_back({++serial_, path, bytes.data(), bytes.size(), fd});
    return serial_;
  }

  // The prepared file for `path` that holds `bytes`, the very buffer, now
  // the caller's to link or close; -1 where there is none.
  int Take(const std::string& path, std::string_view bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto file = Find(path);
    if (file == files_.end() || file->data != bytes.data() || file->size != bytes.size()) {
      return -1;
    }
    const int fd = file->fd;
    files_.erase(file);
    return fd;
  }

  // Discards the prepared file with this serial number, if still here.
  void Discard(uint64_t serial) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto file = files_.begin(); file != files_.end(); ++file) {
      if (file->serial != serial) continue;
      close(file->fd);
      files_.erase(file);
      return;
    }
  }

  // True once preparing has stopped and the last write under way has been
  // discarded: from then on, no prepared file takes any room.
  bool Over() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopped_ && writing_ == 0;
  }

  // Whether any save was ever set out to be prepared.
  bool Begun() {
    std::lock_guard<std::mutex> lock(mutex_);
    return begun_;
  }

  // Prepares no more, discards every prepared file and waits until the
  // writes under way are discarded too: their room is free then.
  void Stop() {
    std::unique_lock<std::mutex> lock(mutex_);
    StopLocked();
    written_.wait(lock, [&] { return writing_ == 0; });
  }

 private:
  struct File {
    uint64_t serial;
    std::string path;
    const char* data;  // the bytes' buffer, to know the save they are for
    size_t size;
    int fd;
  };

  std::vector<File>::iterator Find(const std::string& path) {
    return std::find_if(files_.begin(), files_.end(),
                        [&](const File& file) { return file.path == path; });
  }

  void StopLocked() {
    stopped_ = true;
    for (const File& file : files_) close(file.fd);
    files_.clear();
  }

  std::mutex mutex_;
  std::condition_variable written_;  // writing_ came down to 0
  std::vector<File> files_;
  size_t writing_ = 0;
  uint64_t serial_ = 0;
  bool begun_ = false;
  bool stopped_ = false;
};

// The ways that leave the destination as it was when they find the disk
// full, by what was found there: those may be taken again.
bool LeftAsItWas(save::Found found) {
  return found == save::Found::kNothing || found == save::Found::kRegularFile ||
         found == save::Found::kLinkedFile;
}

class PosixPreparedSave : public PreparedSave {
 public:
  PosixPreparedSave(PreparedFiles& files, uint64_t serial) : files_(files), serial_(serial) {}
  ~PosixPreparedSave() override { files_.Discard(serial_); }

 private:
  PreparedFiles& files_;
  const uint64_t serial_;
};

class PosixDisk : public Disk {
 public:
  bool FileExists(const std::string& path) override {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
  }

  bool DirectoryExists(const std::string& path) override {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  bool MakeDirectory(const std::string& path, SysError* error) override {
    if (mkdir(path.c_str(), 0777) == 0) return true;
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

  // The steps and the table at the top of disk.h.
  bool ReplaceFile(const std::string& path, std::string_view bytes, SaveAccess access,
                   SysError* error, SaveGuard* guard) override {
    const bool link_in_works = link_in_works_;
    const bool over = prepared_.Over();
    save::Found found = save::Found::kNothing;
    bool saved = Save(path, bytes, access, prepared_.Take(path, bytes), guard, &found, error);
    // Prepared files may have taken, during this save, room that the batch
    // in order would have had (even one under way when preparing stopped,
    // or begun by a worker while this save ran): once every one is gone,
    // the save is made again as it would have been. One that fails again
    // fails for want of room of its own.
    if (!saved && (*error == ENOSPC || *error == EDQUOT) && LeftAsItWas(found) && !over &&
        prepared_.Begun()) {
      prepared_.Stop();
      link_in_works_ = link_in_works;
      saved = Save(path, bytes, access, -1, guard, &found, error);
    }
    // No file is linked in any more: none is prepared either.
    if (!link_in_works_) prepared_.Stop();
    if (saved && guard && found != save::Found::kDeviceOrFifo) guard->Wrote();
    return saved;
  }

  std::unique_ptr<PreparedSave> PrepareSave(const std::string& path,
                                            std::string_view bytes) override {
    const uint64_t serial = prepared_.Prepare(path, bytes);
    if (serial == 0) return nullptr;
    return std::make_unique<PosixPreparedSave>(prepared_, serial);
  }

  bool RegularFileStamp(const std::string& path, FileStamp* stamp) override {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *stamp = StampOf(st);
    return true;
  }

  bool FileIdentity(const std::string& path, FileId* id) override {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    *id = IdOf(st);
    return true;
  }

  bool SavedOver(const FileId& id) override { return saved_over_.count(id) != 0; }

  std::string ErrorText(SysError error) override { return std::strerror(error); }

 private:
  // One save: the steps of disk.h, with the prepared file `prepared` (or
  // -1), closed unless it is linked in. *found is what stood there. A
  // destination that `guard` refuses fails with no error, untouched.
  bool Save(const std::string& path, std::string_view bytes, SaveAccess access, int prepared,
            SaveGuard* guard, save::Found* found, SysError* error) {
    *found = save::Found::kNothing;
    if (prepared >= 0) {
      // The link is refused where anything stands at the path, even a link
      // to nothing: where it is made, ExamineDestination would have found
      // nothing there, and LinkIn would have made the file at that name.
      if (LinkUnnamed(prepared, path)) {
        if (close(prepared) == 0) return true;
        *error = errno;
        unlink(path.c_str());  // as LinkIn: new, and ours, not known to be whole
        return false;
      }
      close(prepared);  // whatever refused it, the save in order meets
    }
    Destination d;
    const bool examined = ExamineDestination(path, access, &d, error);
    *found = d.found;
    if (!examined) return false;
    if (d.found == save::Found::kRegularFile || d.found == save::Found::kLinkedFile ||
        (d.found == save::Found::kOwnDescriptor && S_ISREG(d.st.st_mode))) {
      if (guard && !guard->MayWrite(IdOf(d.st))) return false;
      saved_over_.insert(IdOf(d.st));
    }
    const save::Plan plan = save::ChooseSave(d.found, link_in_works_);
    return save::FollowPlan(plan, [&](save::Way way, SysError* reason) {
      switch (way) {
        case save::Way::kLinkIn:
          return LinkIn(d, bytes, reason, &link_in_works_);
        case save::Way::kRenameOver:
          return RenameOver(d, bytes, reason);
        case save::Way::kOverwriteReserved:
          return OverwriteReserved(d, bytes, reason);
        case save::Way::kWriteThrough:
          BeforeWriteThrough();
          return WriteThrough(d, bytes, reason);
        case save::Way::kWriteInPlace:
          break;
      }
      return WriteInPlace(&d, bytes, reason);
    }, error);
  }

  // The regular files that saves set out to replace or overwrite, by device
  // and inode.
  std::set<FileId> saved_over_;
  // Once linking in has failed for want of /proc or of the right, every
  // new file would be written twice: RenameOver is taken from then on.
  bool link_in_works_ = true;
  PreparedFiles prepared_;
};

}  // namespace

Disk& RealDisk() {
  static PosixDisk disk;
  return disk;
}

std::unique_ptr<Disk> NewRealDisk() { return std::make_unique<PosixDisk>(); }

}  // namespace strforge
