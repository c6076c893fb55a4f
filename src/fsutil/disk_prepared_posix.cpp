// Saves prepared early on POSIX: a thread that has the bytes of a later
// save writes them into an unnamed file in the destination's directory,
// where that directory exists and nothing stands at the path yet. The
// save, in order, offers the file the name (disk_save_posix.cpp); in every
// other case it is discarded. So that the batch on disk is the one a save
// in order makes: a prepared write that fails stops all preparing and
// discards every prepared file, and a save that finds the disk full while
// prepared files take space discards them all and is made once more. No
// name appears before its save, and an interruption leaves nothing: an
// unnamed file goes with the process.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "fsutil/directories_posix.h"
#include "fsutil/disk_posix.h"

namespace strforge::posix {
namespace {

class Ticket : public PreparedSave {
 public:
  Ticket(PreparedFiles& files, uint64_t number) : serial(number), files_(files) {}
  ~Ticket() override { files_.Discard(serial); }
  bool Of(const PreparedFiles& files) const { return &files == &files_; }

  const uint64_t serial;

 private:
  PreparedFiles& files_;
};

}  // namespace

std::unique_ptr<PreparedSave> PreparedFiles::Prepare(const std::string& path,
                                                     std::string_view bytes) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopped_ || Find(path) != files_.end()) return nullptr;
    ++writing_;
    begun_ = true;
  }
  int fd = -1;
  bool failed = false;
  struct stat st;
  const At at = AtOf(path);
  if (fstatat(at.dir, at.name, &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
    fd = OpenUnnamedBeside(path);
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
    return nullptr;
  }
  files_.push_back({++serial_, path, fd});
  return std::make_unique<Ticket>(*this, serial_);
}

int PreparedFiles::Take(PreparedSave* ticket, const std::string& path) {
  const auto* mine = dynamic_cast<const Ticket*>(ticket);
  if (!mine || !mine->Of(*this)) return -1;
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto file = files_.begin(); file != files_.end(); ++file) {
    if (file->serial != mine->serial) continue;
    if (file->path != path) return -1;  // its own save discards it
    const int fd = file->fd;
    files_.erase(file);
    return fd;
  }
  return -1;
}

void PreparedFiles::Discard(uint64_t serial) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto file = files_.begin(); file != files_.end(); ++file) {
    if (file->serial != serial) continue;
    close(file->fd);
    files_.erase(file);
    return;
  }
}

bool PreparedFiles::Over() {
  std::lock_guard<std::mutex> lock(mutex_);
  return stopped_ && writing_ == 0;
}

bool PreparedFiles::Begun() {
  std::lock_guard<std::mutex> lock(mutex_);
  return begun_;
}

void PreparedFiles::Stop() {
  std::unique_lock<std::mutex> lock(mutex_);
  StopLocked();
  written_.wait(lock, [&] { return writing_ == 0; });
}

std::vector<PreparedFiles::File>::iterator PreparedFiles::Find(const std::string& path) {
  return std::find_if(files_.begin(), files_.end(),
                      [&](const File& file) { return file.path == path; });
}

void PreparedFiles::StopLocked() {
  stopped_ = true;
  for (const File& file : files_) close(file.fd);
  files_.clear();
}

}  // namespace strforge::posix
