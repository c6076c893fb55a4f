// A save on POSIX: the examination of the destination, which the handle
// keeps, and the methods of fsutil/disk_save.h that save through it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "fsutil/directories_posix.h"
#include "fsutil/disk_posix.h"
#include "fsutil/disk_save.h"
#include "fsutil/interruption.h"
#include "fsutil/named_early_posix.h"

namespace strforge::posix {
namespace {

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

// What the examination found at a save's path.
class Handle : public SaveHandle {
 public:
  using SaveHandle::SaveHandle;
  ~Handle() override {
    if (fd >= 0) close(fd);
    if (prepared >= 0) {
      // Named by the examination or before, never saved.
      if (named_early >= 0) {
        RemoveNamedEarly(named_early, prepared);
      } else {
        unlink(target.c_str());
      }
      close(prepared);
    }
    if (replacement.fd >= 0) {
      if (replacement.named >= 0) RemoveNamedEarly(replacement.named, replacement.fd);
      close(replacement.fd);
    }
    if (replacement.old >= 0) close(replacement.old);
  }

  void Opened(int opened, const struct stat& found_st, bool behind_link) {
    fd = opened;
    st = found_st;
    if (S_ISREG(st.st_mode)) {
      found = st.st_nlink > 1 ? save::Found::kLinkedFile : save::Found::kRegularFile;
      if (behind_link) target = FollowLinks(path());
      SetExisting(StampOf(st));
    } else {
      found = save::Found::kDeviceOrFifo;
      SetDevice();
    }
  }

  void Made(const FileId& id) { SetMade(id); }

  void OwnDescriptor(int descriptor, const struct stat& found_st) {
    found = save::Found::kOwnDescriptor;
    own = descriptor;
    st = found_st;
    if (S_ISREG(st.st_mode)) SetExisting(StampOf(st));
  }

  save::Found found = save::Found::kNothing;
  std::string target = path();  // the name the bytes go to: the path, or where its links end
  int flags = 0;                // the open flags of the access asked for
  struct stat st = {};          // of the file opened, or the descriptor
  int fd = -1;                  // the file as the examination opened it
  int own = -1;                 // kOwnDescriptor: the process's, not closed here
  int prepared = -1;            // a prepared file that took the name, to be confirmed
  int named_early = -1;         // its number among the files named early, if it was
  bool unlooked = false;        // in a directory the disk made: nothing looked at yet
  PreparedFile replacement;     // a file prepared to replace what is found, named beside it
};

// The process's descriptor `fd`, when it is open for writing. Its access
// is what counts, not the one asked for: the bytes go through it, and
// nothing is read.
bool ExamineOwnDescriptor(int fd, Handle* h, SysError* error) {
  const int flags = fcntl(fd, F_GETFL);
  struct stat st;
  if (flags < 0 || fstat(fd, &st) != 0) {
    *error = errno;
    return false;
  }
  if ((flags & O_ACCMODE) != O_WRONLY && (flags & O_ACCMODE) != O_RDWR) {
    *error = EBADF;  // what a write through it would say
    return false;
  }
  h->OwnDescriptor(fd, st);
  return true;
}

// Opens what stands at `path` (links followed when `follow`) with the
// access asked for; non-blocking, so that a FIFO without a reader fails
// instead of waiting. -1 with errno on failure.
int OpenDestination(const Handle& h, bool follow) {
  const At at = AtOf(h.path());
  return openat(at.dir, at.name, h.flags | O_NONBLOCK | (follow ? 0 : O_NOFOLLOW));
}

// The handle takes what the examination opened as `fd`; false, with the
// reason, where the open failed (fd < 0, errno set) or the file cannot be
// looked at.
bool Adopt(Handle* h, int fd, bool behind_link, SysError* error) {
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    *error = errno;
    if (fd >= 0) close(fd);
    return false;
  }
  h->Opened(fd, st, behind_link);
  return true;
}

// The examination behind a symbolic link at the path.
bool ExamineLink(Handle* h, SysError* error) {
  // Whatever its chain leads to: to open it again would make a second
  // file of a pipe's or a log's one, and renaming over it would lose it.
  const int own = OwnDescriptorBehind(h->path());
  if (own >= 0) return ExamineOwnDescriptor(own, h, error);
  const int fd = OpenDestination(*h, /*follow=*/true);
  if (fd < 0 && errno == ENOENT) {
    // A link to nothing: the file is made where the links lead.
    h->target = FollowLinks(h->path());
    return true;
  }
  // A link that loops, a directory, no access, ...
  return Adopt(h, fd, /*behind_link=*/true, error);
}

// LinkIn: makes the new file at h.target from an unnamed file in its
// directory that is given the name only once it holds every byte: no
// temporary name is ever seen, and nothing is left behind by a crash or a
// directory that moves. Where linking fails for want of /proc or of the
// right, *works becomes false, and this run uses it no more.
save::Outcome LinkIn(const Handle& h, std::string_view bytes, SysError* error, bool* works,
                     bool* taken) {
  const int fd = OpenUnnamedBeside(h.target);
  if (fd < 0) return save::Outcome::kCannotHere;
  if (!WriteAll(fd, bytes, error)) {
    close(fd);  // the unnamed file goes with it
    return save::Outcome::kFailed;
  }
  if (!LinkUnnamed(fd, h.target)) {
    *taken = errno == EEXIST;  // meanwhile
    if (!*taken) *works = false;
    close(fd);
    return save::Outcome::kCannotHere;
  }
  if (close(fd) != 0) {
    *error = errno;
    unlink(h.target.c_str());  // new, and ours: not known to be whole
    return save::Outcome::kFailed;
  }
  return save::Outcome::kSaved;
}

// Creates a new temporary file in the directory `dir`, like any new file
// (0666 less the umask, so a new destination needs no mode change), and
// puts its name in *temp. O_EXCL refuses any name that exists, a link
// included. The name is recorded for an interruption to remove before the
// file is made: the handler runs on this thread, so it finds either no
// file yet or the one recorded, and the name is this process's alone.
int CreateTemporary(int dir, std::string* temp) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    *temp = TemporaryName();
    RecordTemporary(*temp, dir);
    int fd = openat(dir, temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    const int reason = errno;
    ForgetTemporary();
    errno = reason;
    if (reason != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

// RenameOver: writes the bytes to a temporary file beside h.target and
// renames it over h.target, both through a descriptor of the directory.
// Cannot be used where the directory takes no new file.
save::Outcome RenameOver(const Handle& h, std::string_view bytes, SysError* error) {
  const std::string dir_path = DirectoryOf(h.target);
  const std::string name = h.target.substr(dir_path.size());
  auto cannot_here = [&] {
    *error = errno;
    return *error == EACCES || *error == EPERM ? save::Outcome::kCannotHere
                                               : save::Outcome::kFailed;
  };
  // The directory's descriptor that the thread keeps, else one of its own.
  const At at = AtOf(h.target);
  const bool own = at.dir == AT_FDCWD;
  const int dir = own ? open(dir_path.empty() ? "." : dir_path.c_str(),
                             O_PATH | O_DIRECTORY | O_CLOEXEC)
                      : at.dir;
  if (dir < 0) return cannot_here();
  std::string temp;
  const int fd = CreateTemporary(dir, &temp);
  if (fd < 0) {
    const save::Outcome outcome = cannot_here();
    if (own) close(dir);
    return outcome;
  }
  bool ok = WriteAll(fd, bytes, error);
  if (ok && h.found == save::Found::kRegularFile) KeepModeAndOwner(fd, h.st);
  if (close(fd) != 0 && ok) {
    *error = errno;
    ok = false;
  }
  {
    InterruptionsHeld held;  // renamed or removed, and forgotten, in one step
    if (ok && renameat(dir, temp.c_str(), dir, name.c_str()) != 0) {
      *error = errno;
      ok = false;
    }
    if (!ok) unlinkat(dir, temp.c_str(), 0);
    ForgetTemporary();
  }
  if (own) close(dir);
  return ok ? save::Outcome::kSaved : save::Outcome::kFailed;
}

// OverwriteInPlace: overwrites the regular file that the examination
// opened. Space for every byte is had before any old byte is touched (the
// holes of a sparse file included), so that a full disk fails with the old
// bytes whole; only then do the new bytes go over them, and the file is
// cut to their length.
save::Outcome OverwriteInPlace(Handle* h, std::string_view bytes, SysError* error) {
  InterruptionsHeld held;  // an interruption waits for the last byte
  const int fd = h->fd;
  const off_t length = static_cast<off_t>(bytes.size());
  if (length > 0) {
    const int reason = posix_fallocate(fd, 0, length);
    if (reason != 0) {
      // Whatever part of the space was had past the old end goes again.
      if (length > h->st.st_size && ftruncate(fd, h->st.st_size) != 0) {
        // the old bytes are untouched
      }
      *error = reason;
      return save::Outcome::kFailed;
    }
  }
  bool ok = WriteAll(fd, bytes, error);  // from the start: the file was just opened
  if (ok && ftruncate(fd, length) != 0) {
    *error = errno;
    ok = false;
  }
  if (close(std::exchange(h->fd, -1)) != 0 && ok) {
    *error = errno;
    ok = false;
  }
  return ok ? save::Outcome::kSaved : save::Outcome::kFailed;
}

// WriteInPlace: writes the bytes into the device or FIFO that the
// examination opened, blocking from here on, and closes it.
save::Outcome WriteInPlace(Handle* h, std::string_view bytes, SysError* error) {
  const int fd = std::exchange(h->fd, -1);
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
save::Outcome WriteThrough(const Handle& h, std::string_view bytes, SysError* error) {
  std::optional<InterruptionsHeld> held;
  if (S_ISREG(h.st.st_mode)) held.emplace();
  return WriteAll(h.own, bytes, error) ? save::Outcome::kSaved : save::Outcome::kFailed;
}

// The save of a regular file found at the path through the file prepared
// to replace it: it takes the mode and owner that the examination found
// where it was made with others, and is renamed over the old file.
// The thread that prepared it closed it once: a file whose close fails is
// not known to be whole, and never gets this far.
bool Replace(Handle* h, SysError* error) {
  PreparedFile& file = h->replacement;
  if (!SameModeAndOwner(file.made, h->st)) KeepModeAndOwner(file.fd, h->st);
  InterruptionsHeld held;  // renamed and kept in one step
  const At from = AtOf(file.temp);
  const int from_dir = from.dir;
  const At to = AtOf(h->target);
  if (renameat(from_dir, from.name, to.dir, to.name) == 0) {
    KeepNamedEarly(std::exchange(file.named, -1));
    h->Made(IdOf(file.made));
    return true;
  }
  *error = errno;
  RemoveNamedEarly(std::exchange(file.named, -1), file.made);
  close(std::exchange(file.fd, -1));
  return false;
}

// Whether the stamps of `a` and `b` say they are the same file as it was:
// the same inode, not changed since (its mode, owner, links and bytes all
// change the inode's time), of the same mode, owner and size.
bool Unchanged(const struct stat& a, const struct stat& b) {
  return IdOf(a) == IdOf(b) && StampOf(a) == StampOf(b) && a.st_mode == b.st_mode &&
         a.st_uid == b.st_uid && a.st_gid == b.st_gid && a.st_nlink == b.st_nlink;
}

// The examination of an old file that a thread which prepared its
// replacement opened, and that still stands at the path as it found it:
// the handle takes it as its own examination would have found it, and
// false where anything differs (it is examined again then).
bool Confirmed(Handle* h) {
  const int old = std::exchange(h->replacement.old, -1);
  if (old < 0) return false;
  struct stat now;
  const At at = AtOf(h->path());
  if (fstatat(at.dir, at.name, &now, AT_SYMLINK_NOFOLLOW) != 0 ||
      !Unchanged(now, h->replacement.found)) {
    close(old);
    return false;
  }
  h->Opened(old, now, /*behind_link=*/false);
  return true;
}

// Looks at what stands at the handle's path and opens it as its save will
// need; false, with the reason, where nothing can be saved there.
bool Look(Handle* h, SysError* error) {
  // A link is seen as one (ELOOP), not followed: its chain is looked at first.
  const int fd = OpenDestination(*h, /*follow=*/false);
  if (fd < 0 && errno == ENOENT) return true;  // nothing there yet
  if (fd < 0 && errno == ELOOP) return ExamineLink(h, error);
  // A directory, no access, a FIFO without a reader, ...
  return Adopt(h, fd, /*behind_link=*/false, error);
}

}  // namespace

std::unique_ptr<SaveHandle> Saves::Examine(const std::string& path, SaveAccess access,
                                           SysError* error, PreparedSave* ticket) {
  if (path.empty()) {
    *error = ENOENT;
    return nullptr;
  }
  auto h = std::make_unique<Handle>(path, access);
  h->flags = (access == SaveAccess::ReadWrite ? O_RDWR : O_WRONLY) | O_CLOEXEC;
  // In a directory that this disk made, only what it put there stands
  // (and what workers named early, which a link that meets one gives back).
  const bool nothing_there = made_.Claim(path);
  if (ticket) {
    // The link is refused where anything stands at the path, even a link
    // to nothing: where it is made, nothing stood there, and LinkIn would
    // have made the file at that name.
    PreparedFile taken = prepared_.Take(ticket, path);
    const int prepared = taken.fd;
    if (prepared >= 0 && !taken.temp.empty()) {
      h->replacement = std::move(taken);  // for what the examination below finds
      if (!nothing_there && Confirmed(h.get())) {
        return Unnamed(*h) ? Examine(path, access, error, nullptr) : std::move(h);
      }
    } else if (prepared >= 0 && (taken.named >= 0 || LinkUnnamed(prepared, path))) {
      h->prepared = prepared;
      h->named_early = taken.named;
      return h;
    } else if (prepared >= 0) {
      close(prepared);  // whatever refused it, the save in order meets
    }
  }
  h->unlooked = nothing_there;
  if (nothing_there) return h;
  if (!Look(h.get(), error)) return nullptr;
  return Unnamed(*h) ? Examine(path, access, error, nullptr) : std::move(h);
}

// A file that a later save named early, met under another name of it (a
// file system that folds case, a link), was not there for the save in
// order: it gives the name up, and the path is examined again.
bool Saves::Unnamed(const SaveHandle& h) {
  return h.existing() && prepared_.Unname(h.existing()->id);
}

bool Saves::UnnamedAt(const std::string& path) {
  struct stat st;
  return prepared_.AnyNamed() && lstat(path.c_str(), &st) == 0 && prepared_.Unname(IdOf(st));
}

bool Saves::Save(SaveHandle& handle, std::string_view bytes, SysError* error) {
  Handle& h = static_cast<Handle&>(handle);
  if (h.prepared >= 0) {
    // The examination, or a worker before it, gave the prepared file its
    // name: it holds the bytes, and stays.
    if (h.named_early >= 0) KeepNamedEarly(std::exchange(h.named_early, -1));
    if (close(std::exchange(h.prepared, -1)) == 0) return true;
    *error = errno;
    unlink(h.target.c_str());  // as LinkIn: new, and ours, not known to be whole
    return false;
  }
  if (h.existing()) saved_over_.insert(h.existing()->id);
  if (h.target != h.path()) made_.Claim(h.target);
  const bool link_in_works = link_in_works_;
  const bool over = prepared_.Over();
  auto save_once = [&](auto& self) -> bool {
    const save::Plan plan = save::ChooseSave(h.found, link_in_works_);
    return save::FollowPlan(plan, [&](save::Method method, SysError* reason) {
      switch (method) {
        case save::Method::kLinkIn: {
          bool taken = false;
          save::Outcome outcome = LinkIn(h, bytes, reason, &link_in_works_, &taken);
          // A later file named early took the name since the examination:
          // in order it was not there yet.
          if (taken && UnnamedAt(h.target)) {
            taken = false;
            outcome = LinkIn(h, bytes, reason, &link_in_works_, &taken);
          }
          if (!taken || !std::exchange(h.unlooked, false)) return outcome;
          // Another program put something there since the disk made the
          // directory: what stands there is saved as if looked at before.
          if (!Look(&h, reason)) return save::Outcome::kFailed;
          if (h.existing()) saved_over_.insert(h.existing()->id);
          return self(self) ? save::Outcome::kSaved : save::Outcome::kFailed;
        }
        case save::Method::kRenameOver:
          return RenameOver(h, bytes, reason);
        case save::Method::kOverwriteInPlace:
          return OverwriteInPlace(&h, bytes, reason);
        case save::Method::kWriteThrough:
          before_write_through_(h.own, bytes);
          return WriteThrough(h, bytes, reason);
        case save::Method::kWriteInPlace:
          break;
      }
      return WriteInPlace(&h, bytes, reason);
    }, error);
  };
  // A file prepared to replace a regular file found at the path, and
  // named beside it.
  const bool replace = h.replacement.fd >= 0 && h.found == save::Found::kRegularFile &&
                       h.target == h.path();
  bool saved = replace ? Replace(&h, error) : save_once(save_once);
  // The old file goes with its last descriptor: a thread that prepares
  // frees its space.
  if (saved && replace) {
    prepared_.CloseReplaced(std::exchange(h.fd, -1));
    prepared_.CloseReplaced(std::exchange(h.replacement.fd, -1));
  }
  // Prepared files may have taken, during this save, space that the batch
  // in order would have had (even one under way when preparing stopped,
  // or begun by a worker while this save ran): once every one is gone,
  // the save is made again as it would have been. One that fails again
  // fails for want of space of its own.
  if (!saved && (*error == ENOSPC || *error == EDQUOT) && save::LeftAsItWas(h.found) && !over &&
      prepared_.Begun()) {
    prepared_.Stop();
    link_in_works_ = link_in_works;
    saved = save_once(save_once);
  }
  // No file is linked in any more: none is prepared either.
  if (!link_in_works_) prepared_.Stop();
  return saved;
}

}  // namespace strforge::posix
