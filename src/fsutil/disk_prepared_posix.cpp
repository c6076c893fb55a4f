// Saves prepared early on POSIX: a thread that has the bytes of a later
// save writes them into an unnamed file in the destination's directory,
// where that directory exists and nothing stands at the path yet. The
// save, in order, offers the file the name (disk_save_posix.cpp); in every
// other case it is discarded. So that the batch on disk is the one a save
// in order makes: a prepared write that fails stops all preparing and
// discards every prepared file, and a save that finds the disk full while
// prepared files take space discards them all and is made once more. An
// unnamed file goes with the process. A file named early (where the batch
// asks for it, nothing stands at its path, and on several CPUs only) is
// listed in named_early_posix.h until its save: discarded, it is removed
// again, and so it is by an interruption.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "fsutil/directories_posix.h"
#include "fsutil/disk_posix.h"
#include "fsutil/named_early_posix.h"

namespace strforge::posix {
namespace {

// A file that a new one may replace by a rename: a regular file of one
// name (the save of one with more names writes into it instead).
bool Replaceable(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_nlink == 1; }

// Gives the written unnamed file `fd` that is to replace `old` at `path`
// the old file's mode and owner, where a new file has others, and a
// temporary name beside it, listed as a file named early; its number, or
// -1 (errno 0 where the list took no more), with the name and the file as
// made.
int NameTemporary(int fd, const std::string& path, const struct stat& old, std::string* temp,
                  struct stat* made) {
  if (fstat(fd, made) != 0) return -1;
  if (!SameModeAndOwner(*made, old)) {
    KeepModeAndOwner(fd, old);
    if (fstat(fd, made) != 0) return -1;
  }
  const std::string dir = DirectoryOf(path);
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp = dir + TemporaryName();
    const int named = NameEarly(fd, *temp);
    if (named >= 0 || errno != EEXIST) return named;
  }
  return -1;
}

class Ticket : public PreparedSave {
 public:
  Ticket(PreparedFiles& files, uint64_t number) : serial(number), files_(files) {}
  ~Ticket() override {
    if (!taken) files_.Discard(serial);
  }
  bool Of(const PreparedFiles& files) const { return &files == &files_; }

  const uint64_t serial;
  // Set once its save took the file: nothing is left to discard then. The
  // path goes with the ticket, on the thread that allocated it.
  bool taken = false;
  std::string path;

 private:
  PreparedFiles& files_;
};

}  // namespace

std::unique_ptr<PreparedSave> PreparedFiles::Prepare(const std::string& path,
                                                     std::string_view bytes, bool name_now) {
  bool look = true;
  uint64_t number = 0;
  std::vector<int> replaced;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    replaced.swap(replaced_);
    if (stopped_ || Find(path) != files_.end()) {
      CloseAll(replaced);
      return nullptr;
    }
    ++writing_;
    begun_ = true;
    number = ++prepares_;
    // A file to be named needs no look first: the link fails where
    // anything stands there. The look of a missing name takes the lock of
    // its directory that the links of the other threads wait for. Once a
    // link has met a file, the batch's destinations may exist, and bytes
    // are written only for names that are free.
    look = !name_now || met_file_;
    if (!look) naming_.push_back(number);
    Mirror();
  }
  CloseAll(replaced);
  int fd = -1;
  bool failed = false;
  struct stat st;
  bool free_name = !look;
  bool replace = false;
  if (look) {
    const At at = AtOf(path);
    free_name = fstatat(at.dir, at.name, &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
    replace = !free_name && name_now && Replaceable(st);
    // Only a file that may take the path is waited for by Unname: one
    // that found a file there never does.
    if (free_name && name_now) {
      std::lock_guard<std::mutex> lock(mutex_);
      naming_.push_back(number);
      Mirror();
    }
  }
  if (free_name || replace) {
    fd = OpenUnnamedBeside(path);
    // A directory that the batch has yet to make is no failure: that
    // file is saved in order, and so is one over an old file where the
    // directory takes no new one (it is written in place then).
    const bool no_right = errno == EACCES || errno == EPERM;
    if (fd < 0 && errno != ENOENT && !(replace && no_right)) failed = true;
    SysError error = 0;
    if (fd >= 0 && !WriteAll(fd, bytes, &error)) failed = true;
  }
  // Named only once every byte is there: a file that a kill leaves is whole.
  // A name taken (here, or meanwhile by another program) is left to the
  // save in order, which would not make a new file there either, unless
  // the file there is one to replace.
  int named = fd >= 0 && !failed && name_now && !replace ? NameEarly(fd, path) : -1;
  bool met_file = named < 0 && fd >= 0 && !failed && name_now && !replace && errno == EEXIST;
  if (met_file) {
    const At at = AtOf(path);
    replace = fstatat(at.dir, at.name, &st, AT_SYMLINK_NOFOLLOW) == 0 && Replaceable(st);
  }
  std::string temp;
  struct stat made = {};
  if (replace && fd >= 0 && !failed) {
    named = NameTemporary(fd, path, st, &temp, &made);
    if (named < 0 && errno != 0 && errno != EEXIST) failed = true;
  }
  const bool dropped = replace ? named < 0 : met_file;
  std::lock_guard<std::mutex> lock(mutex_);
  if (met_file) met_file_ = true;
  --writing_;
  const auto naming = std::find(naming_.begin(), naming_.end(), number);
  if (naming != naming_.end()) {
    naming_.erase(naming);
    naming_done_.notify_all();
  }
  if (failed) StopLocked();
  if (stopped_ || fd < 0 || dropped || Find(path) != files_.end()) {
    Mirror();
    if (fd >= 0) Drop({0, path, fd, named, temp, made});
    MarkOverLocked();
    if (writing_ == 0) written_.notify_all();
    return nullptr;
  }
  files_.push_back({++serial_, path, fd, named, std::move(temp), made});
  if (named >= 0 && files_.back().temp.empty()) ++named_;
  Mirror();
  return std::make_unique<Ticket>(*this, serial_);
}

PreparedFile PreparedFiles::Take(PreparedSave* ticket, const std::string& path) {
  PreparedFile taken;
  auto* mine = dynamic_cast<Ticket*>(ticket);
  if (!mine || !mine->Of(*this)) return taken;
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto file = files_.begin(); file != files_.end(); ++file) {
    if (file->serial != mine->serial) continue;
    if (file->path != path) return taken;  // its own save discards it
    taken.fd = file->fd;
    taken.named = file->named;
    if (taken.named >= 0 && file->temp.empty()) --named_;
    taken.temp = std::move(file->temp);
    taken.made = file->made;
    mine->taken = true;
    mine->path = std::move(file->path);
    files_.erase(file);
    Mirror();
    return taken;
  }
  return taken;
}

bool PreparedFiles::Unname(const FileId& id) {
  if (at_paths_.load() == 0) return false;  // the examination is past every link made
  std::unique_lock<std::mutex> lock(mutex_);
  // A worker lists a file it named only once the link is made: one that
  // was being named when this was asked may be the file, and is waited for.
  const uint64_t asked = prepares_;
  for (;;) {
    for (File& file : files_) {
      struct stat st;
      if (file.named < 0 || !file.temp.empty() || fstat(file.fd, &st) != 0 ||
          !(IdOf(st) == id)) {
        continue;
      }
      RemoveNamedEarly(std::exchange(file.named, -1), file.fd);
      --named_;
      Mirror();
      return true;
    }
    if (std::none_of(naming_.begin(), naming_.end(), [&](uint64_t n) { return n <= asked; })) {
      return false;
    }
    naming_done_.wait(lock);
  }
}

bool PreparedFiles::AnyNamed() { return at_paths_.load() != 0; }

void PreparedFiles::Mirror() { at_paths_.store(named_ + naming_.size()); }

void PreparedFiles::Drop(const File& file) {
  if (file.fd < 0) return;  // taken by its save
  if (file.named >= 0) RemoveNamedEarly(file.named, file.fd);
  close(file.fd);
}

void PreparedFiles::Discard(uint64_t serial) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto file = files_.begin(); file != files_.end(); ++file) {
    if (file->serial != serial) continue;
    if (file->named >= 0 && file->temp.empty()) --named_;
    Mirror();
    Drop(*file);
    files_.erase(file);
    return;
  }
}

bool PreparedFiles::Over() { return over_.load(); }

bool PreparedFiles::Begun() {
  std::lock_guard<std::mutex> lock(mutex_);
  return begun_;
}

void PreparedFiles::Stop() {
  std::unique_lock<std::mutex> lock(mutex_);
  StopLocked();
  written_.wait(lock, [&] { return writing_ == 0; });
}

void PreparedFiles::CloseReplaced(int fd) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!stopped_ && replaced_.size() < kReplacedKept) {
    replaced_.push_back(fd);
    return;
  }
  lock.unlock();
  close(fd);
}

void PreparedFiles::CloseAll(std::vector<int>& fds) {
  for (int fd : fds) close(fd);
  fds.clear();
}

std::vector<PreparedFiles::File>::iterator PreparedFiles::Find(const std::string& path) {
  return std::find_if(files_.begin(), files_.end(),
                      [&](const File& file) { return file.path == path; });
}

void PreparedFiles::StopLocked() {
  stopped_ = true;
  // The files replaced go too: their room is the batch's again.
  CloseAll(replaced_);
  for (const File& file : files_) Drop(file);
  files_.clear();
  named_ = 0;
  Mirror();
  MarkOverLocked();
}

// Only once the last prepared file is closed: a save that sees Over() and
// then finds no room fails for want of its own, and is not made again.
void PreparedFiles::MarkOverLocked() {
  if (stopped_ && writing_ == 0) over_.store(true);
}

}  // namespace strforge::posix
