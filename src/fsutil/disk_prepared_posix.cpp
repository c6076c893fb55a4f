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
#include <chrono>
#include <iterator>
#include <thread>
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

// A file held in a slot: its descriptor, its number among the files named
// early (or -1), whether it waits under a temporary name to replace an old
// file, and the tag of its ticket, all in the slot's one word, which is
// never 0 nor kBusy.
struct Held {
  int fd = -1;
  int named = -1;
  bool replaces = false;
  uint64_t tag = 0;
};

constexpr uint64_t kTagMask = (uint64_t{1} << 22) - 1;

uint64_t Pack(const Held& held) {
  return uint64_t{static_cast<uint32_t>(held.fd)} << 32 | (held.tag & kTagMask) << 10 |
         uint64_t{static_cast<uint32_t>(held.named + 1)} << 2 | (held.replaces ? 2 : 0) | 1;
}

Held Unpack(uint64_t word) {
  return {static_cast<int>(word >> 32), static_cast<int>((word >> 2) & 0xff) - 1,
          (word & 2) != 0, (word >> 10) & kTagMask};
}
static_assert(kNamedEarlyLimit < 0xff);

// Named early at its save's own path: what Unname looks for.
bool AtPath(const Held& held) { return held.named >= 0 && !held.replaces; }

// Closes `*fd` once, for its close to tell whether the file is whole (a
// file system may write it back then), and keeps it open under another
// descriptor, which takes its place: false where the close failed.
bool CloseOnce(int* fd) {
  const int kept = fcntl(*fd, F_DUPFD_CLOEXEC, 0);
  if (kept < 0) return false;
  const bool closed = close(std::exchange(*fd, kept)) == 0;
  return closed;
}

// Opens the old file at `path` that `seen` was of, as the examination of
// its save will need it: the descriptor, or -1 where it is no longer the
// same file of one name with the mode and owner that `made` was given.
int ExamineEarly(const std::string& path, const struct stat& seen, const struct stat& made,
                 struct stat* found) {
  const At at = AtOf(path);
  // Reading and writing: what any save may ask for.
  const int fd = openat(at.dir, at.name, O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  if (fstat(fd, found) == 0 && Replaceable(*found) && IdOf(*found) == IdOf(seen) &&
      SameModeAndOwner(made, *found)) {
    return fd;
  }
  close(fd);
  return -1;
}

class Ticket : public PreparedSave {
 public:
  Ticket(PreparedFiles& files, size_t held_in, uint64_t held_tag, std::string for_path,
         std::string temp_name, const struct stat& made_as, int old_fd,
         const struct stat& found_as)
      : slot(held_in), tag(held_tag), path(std::move(for_path)), temp(std::move(temp_name)),
        made(made_as), old(old_fd), found(found_as), files_(files) {}
  ~Ticket() override {
    if (taken) return;
    files_.Discard(slot, tag);
    if (old >= 0) close(old);
  }
  bool Of(const PreparedFiles& files) const { return &files == &files_; }

  // Where the file is held, and the tag that tells it from a later file
  // held there once a stop emptied the slot.
  const size_t slot;
  const uint64_t tag;
  const std::string path;
  // The temporary name of a file to replace an old one, or "", and the
  // file as it was made.
  std::string temp;
  const struct stat made;
  // The old file as the thread that prepared found it, or -1.
  const int old;
  const struct stat found;
  // Set once its save took the file: nothing is left to discard then.
  bool taken = false;

 private:
  PreparedFiles& files_;
};

// The threads that prepare hold more descriptors at once (the files held,
// the old files they replace) than the 64 that a process's table of them
// starts with. The kernel grows a table that threads share only once every
// thread has passed through a grace period, which takes milliseconds each
// time; grown before any thread starts, it costs nothing.
void GrowDescriptorTable() {
  constexpr int kDescriptorsHeld = 255;
  const int any = open("/", O_PATH | O_CLOEXEC);
  if (any < 0) return;
  const int high = fcntl(any, F_DUPFD_CLOEXEC, kDescriptorsHeld);
  if (high >= 0) close(high);
  close(any);
}

}  // namespace

PreparedFiles::PreparedFiles() {
  for (auto& fd : replaced_) fd.store(-1);
  GrowDescriptorTable();
}

std::unique_ptr<PreparedSave> PreparedFiles::Prepare(const std::string& path,
                                                     std::string_view bytes, bool name_now) {
  CloseAllReplaced();
  // Counted before the stop is looked at, as a stop sets it before it
  // waits for the count: one of the two sees the other.
  writing_.fetch_add(1);
  if (stopped_.load()) {
    EndWrite();
    return nullptr;
  }
  begun_.store(true);
  const uint64_t number = prepares_.fetch_add(1) + 1;
  int namer = -1;
  // A file is named early only while the threads naming one are few
  // enough for Unname to wait for.
  const auto begin_naming = [&] {
    namer = BeginNaming(number);
    if (namer < 0) name_now = false;
    return namer >= 0;
  };
  // A file to be named needs no look first: the link fails where
  // anything stands there. The look of a missing name takes the lock of
  // its directory that the links of the other threads wait for. Once a
  // link has met a file, the batch's destinations may exist, and bytes
  // are written only for names that are free.
  bool look = !name_now || met_file_.load();
  if (!look && !begin_naming()) look = true;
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
    if (free_name && name_now) begin_naming();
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
    met_file_.store(true);
    const At at = AtOf(path);
    replace = fstatat(at.dir, at.name, &st, AT_SYMLINK_NOFOLLOW) == 0 && Replaceable(st);
  }
  std::string temp;
  struct stat made = {};
  if (replace && fd >= 0 && !failed) {
    named = NameTemporary(fd, path, st, &temp, &made);
    if (named < 0 && errno != 0 && errno != EEXIST) failed = true;
    // Its save in order renames it without a close of its own first.
    if (named >= 0 && !CloseOnce(&fd)) failed = true;
  }
  const bool dropped = replace ? named < 0 : met_file;
  struct stat found = {};
  int old = replace && !dropped && !failed ? ExamineEarly(path, st, made, &found) : -1;
  if (failed) StopHere();
  std::unique_ptr<PreparedSave> ticket;
  if (fd >= 0 && !failed && !dropped && !stopped_.load()) {
    const Held held{fd, named, replace, number & kTagMask};
    if (AtPath(held)) at_paths_.fetch_add(1);
    for (size_t n = 0; n < kSlots && !ticket; ++n) {
      const size_t slot = (number + n) % kSlots;
      uint64_t empty = 0;
      if (!slots_[slot].compare_exchange_strong(empty, Pack(held))) continue;
      ticket = std::make_unique<Ticket>(*this, slot, held.tag, path, std::move(temp), made,
                                        std::exchange(old, -1), found);
      fd = -1;  // the slot's now
    }
    if (!ticket && AtPath(held)) at_paths_.fetch_sub(1);
  }
  // Over only once its file is in its slot, for Unname to find.
  EndNaming(namer);
  // A stop that began meanwhile may have passed the slot already.
  if (ticket && stopped_.load()) ticket.reset();
  if (fd >= 0) Drop(Pack({fd, named, replace, 0}));
  if (old >= 0) close(old);
  EndWrite();
  return ticket;
}

PreparedFile PreparedFiles::Take(PreparedSave* ticket, const std::string& path) {
  PreparedFile taken;
  auto* mine = dynamic_cast<Ticket*>(ticket);
  // A file prepared for another path is left for its own save to discard.
  if (!mine || !mine->Of(*this) || mine->path != path) return taken;
  std::atomic<uint64_t>& slot = slots_[mine->slot];
  uint64_t word = slot.load();
  // Only this thread marks a slot busy; a stop on another may empty it.
  while (word != 0 && Unpack(word).tag == mine->tag && !slot.compare_exchange_weak(word, 0)) {
  }
  if (word == 0 || Unpack(word).tag != mine->tag) return taken;
  const Held held = Unpack(word);
  if (AtPath(held)) at_paths_.fetch_sub(1);
  taken.fd = held.fd;
  taken.named = held.named;
  taken.temp = std::move(mine->temp);
  taken.made = mine->made;
  taken.old = mine->old;
  taken.found = mine->found;
  mine->taken = true;
  return taken;
}

bool PreparedFiles::Unname(const FileId& id) {
  if (at_paths_.load() == 0) return false;  // the examination is past every link made
  // A prepare puts the file it named into its slot before its naming is
  // over: one that was naming when this was asked may be the file, and is
  // waited for.
  const uint64_t asked = prepares_.load();
  for (;;) {
    // Looked at before the slots: a naming seen over has its file in one.
    const bool naming = std::any_of(std::begin(naming_), std::end(naming_), [&](auto& n) {
      const uint64_t number = n.load();
      return number != 0 && number <= asked;
    });
    for (size_t slot = 0; slot < kSlots; ++slot) {
      const uint64_t word = Borrow(slot);
      if (word == 0) continue;
      Held held = Unpack(word);
      struct stat st;
      const bool it = AtPath(held) && fstat(held.fd, &st) == 0 && IdOf(st) == id;
      if (it) {
        RemoveNamedEarly(std::exchange(held.named, -1), held.fd);
        at_paths_.fetch_sub(1);
      }
      slots_[slot].store(it ? Pack(held) : word);
      if (it) return true;
    }
    if (!naming) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
}

bool PreparedFiles::AnyNamed() { return at_paths_.load() != 0; }

uint64_t PreparedFiles::Borrow(size_t slot) {
  uint64_t word = slots_[slot].load();
  while (word != 0 && !slots_[slot].compare_exchange_weak(word, kBusy)) {
  }
  return word;
}

bool PreparedFiles::DropSlot(size_t slot, const uint64_t* tag) {
  uint64_t word = slots_[slot].load();
  for (;;) {
    if (word == 0) return false;
    if (word == kBusy) {  // Unname looks at it, and puts it back
      std::this_thread::yield();
      word = slots_[slot].load();
      continue;
    }
    if (tag && Unpack(word).tag != *tag) return false;
    if (slots_[slot].compare_exchange_weak(word, 0)) break;
  }
  if (AtPath(Unpack(word))) at_paths_.fetch_sub(1);
  Drop(word);
  return true;
}

void PreparedFiles::Drop(uint64_t word) {
  const Held held = Unpack(word);
  if (held.named >= 0) RemoveNamedEarly(held.named, held.fd);
  close(held.fd);
}

void PreparedFiles::Discard(size_t slot, uint64_t tag) { DropSlot(slot, &tag); }

int PreparedFiles::BeginNaming(uint64_t number) {
  for (size_t namer = 0; namer < kNamers; ++namer) {
    uint64_t free = 0;
    if (!naming_[namer].compare_exchange_strong(free, number)) continue;
    at_paths_.fetch_add(1);
    return static_cast<int>(namer);
  }
  return -1;
}

void PreparedFiles::EndNaming(int namer) {
  if (namer < 0) return;
  naming_[namer].store(0);
  at_paths_.fetch_sub(1);
}

bool PreparedFiles::Over() { return over_.load(); }

bool PreparedFiles::Begun() { return begun_.load(); }

void PreparedFiles::Stop() {
  StopHere();
  std::unique_lock<std::mutex> lock(mutex_);
  written_.wait(lock, [&] { return writing_.load() == 0; });
  // Only once the last prepared file is closed: a save that sees Over()
  // and then finds no room fails for want of its own, and is not made again.
  over_.store(true);
}

void PreparedFiles::StopHere() {
  // Set before the slots are emptied: a file put into one after this
  // sees it, and is discarded by its own prepare.
  stopped_.store(true);
  // The files replaced go too: their room is the batch's again.
  CloseAllReplaced();
  for (size_t slot = 0; slot < kSlots; ++slot) DropSlot(slot, nullptr);
}

void PreparedFiles::EndWrite() {
  if (writing_.fetch_sub(1) != 1 || !stopped_.load()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  over_.store(true);
  written_.notify_all();
}

void PreparedFiles::CloseReplaced(int fd) {
  for (auto& kept : replaced_) {
    if (stopped_.load()) break;
    int free = -1;
    if (!kept.compare_exchange_strong(free, fd)) continue;
    // A stop that began meanwhile may have passed it already.
    if (!stopped_.load() || !kept.compare_exchange_strong(fd, -1)) return;
    break;
  }
  close(fd);
}

void PreparedFiles::CloseAllReplaced() {
  for (auto& kept : replaced_) {
    if (kept.load() < 0) continue;
    const int fd = kept.exchange(-1);
    if (fd >= 0) close(fd);
  }
}

}  // namespace strforge::posix
