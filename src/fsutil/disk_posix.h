// What the files of the POSIX disk share: disk_posix.cpp answers the
// queries and opens files for reading, disk_save_posix.cpp examines a
// destination and saves through the handle, disk_prepared_posix.cpp keeps
// the saves prepared early.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fsutil/disk.h"
#include "fsutil/made_directories_posix.h"

namespace strforge::posix {

FileId IdOf(const struct stat& st);
FileStamp StampOf(const struct stat& st);

// Writes every byte through the tool's one writer (base/write_all.h); a
// write that takes nothing fails as a full disk does (ENOSPC).
bool WriteAll(int fd, std::string_view bytes, SysError* error);

// The directory part of `path`, with its "/", or "" for a bare name.
std::string DirectoryOf(const std::string& path);

// Opens a new unnamed file for writing in the directory of `path`; -1,
// with errno, where none can be made there.
int OpenUnnamedBeside(const std::string& path);

// Gives the unnamed file `fd` the name `target`: the descriptor itself is
// linked where the kernel allows it, else its entry in /proc.
bool LinkUnnamed(int fd, const std::string& target);

// A name for a temporary file of this process, new on every call from
// any thread: ".strforge-PID-N.tmp".
std::string TemporaryName();

// The new file `fd` takes the place of the old one `old`: the same
// permission bits and, where the process may, the same owner and group.
void KeepModeAndOwner(int fd, const struct stat& old);

// Whether a file made as `made` already has what KeepModeAndOwner would
// give it from `old`.
bool SameModeAndOwner(const struct stat& made, const struct stat& old);

// A prepared file that a save takes (PreparedFiles::Take).
struct PreparedFile {
  int fd = -1;     // the file, or -1 where there is none
  int named = -1;  // its number among the files named early, or -1
  // Where the file is to replace the file at the path: the temporary name
  // it was given beside it, and the file as it was made. Empty otherwise.
  // Such a file was closed once already, and is whole: the descriptor is
  // another one of it, for its mode and owner, and to be closed after it.
  std::string temp;
  struct stat made = {};
  // The old file there as a thread that prepares found it open for
  // reading and writing, for the save in order to confirm by one look
  // instead of opening it again: -1 where there is none.
  int old = -1;
  struct stat found = {};
};

// The saves prepared early: unnamed files that hold the bytes of a later
// save, each held for its ticket. Threads that read early add to them; the
// thread that saves takes them in order, or stops it all. No lock is taken
// on the way of a file: each file held sits in a slot of its own, which
// its save, its ticket or a stop empties, whichever comes first.
class PreparedFiles {
 public:
  PreparedFiles();
  ~PreparedFiles() { Stop(); }

  // Writes the bytes for `path` into an unnamed file in its directory,
  // and with `name_now` links it in where nothing stands there, or, where
  // a regular file of one name stands there, gives it the old file's mode
  // and owner and a temporary name beside it, for the save in order to
  // rename over the old file; the ticket, or null where none was made.
  std::unique_ptr<PreparedSave> Prepare(const std::string& path, std::string_view bytes,
                                        bool name_now);
  // The prepared file of `ticket` when it was prepared here for `path`,
  // now the caller's to link, rename or close; fd -1 where there is none.
  // `named` is its number in the list of files named early
  // (named_early_posix.h) where it already has a name, else -1.
  PreparedFile Take(PreparedSave* ticket, const std::string& path);
  // Where a file named early for a later save is the file `id` (another
  // name of it, on a file system that folds case or behind a link), it
  // gives the name up again and waits unnamed for its own save: true then.
  // On the thread that saves.
  bool Unname(const FileId& id);
  // Whether any file is named early now, or may be being named.
  bool AnyNamed();
  // Discards the file held in `slot` for the ticket of `tag`, if it is
  // still there.
  void Discard(size_t slot, uint64_t tag);
  // True once preparing has stopped and the last write under way has been
  // discarded: from then on, no prepared file takes any space.
  bool Over();
  // Whether any save was ever set out to be prepared.
  bool Begun();
  // Prepares no more, discards every prepared file, closes the files
  // replaced, and waits until the writes under way are discarded too:
  // their space is free then. On the thread that saves.
  void Stop();
  // Closes `fd`, the last descriptor of a file just replaced (the file's
  // space is freed with it) or of the file that replaced it, on a thread
  // that prepares while it prepares; at once where none does. On the
  // thread that saves.
  void CloseReplaced(int fd);

 private:
  // How many files may be held at once: more than the batch reads ahead.
  static constexpr size_t kSlots = 128;
  // How many threads may be naming a file early at once.
  static constexpr size_t kNamers = 64;
  // How many replaced files may wait for a thread that prepares to close them.
  static constexpr size_t kReplacedKept = 32;

  // What a slot holds: 0 where it is free, kBusy while the thread that
  // saves looks at its file, else the file's descriptor, its number among
  // the files named early and its ticket's tag in one word.
  static constexpr uint64_t kBusy = ~uint64_t{0};

  // Prepares no more and discards every file held: on any thread.
  void StopHere();
  // Empties `slot` and discards its file (only one of `tag`, if given);
  // false where it held none.
  bool DropSlot(size_t slot, const uint64_t* tag);
  // Takes the file out of `slot` for the thread that saves to look at
  // (the slot is kBusy then), or 0 where it holds none.
  uint64_t Borrow(size_t slot);
  void CloseAllReplaced();
  // A prepare is over: the last one after a stop marks it all over.
  void EndWrite();
  // Closes the file held as `word`, removing the name it was given early.
  static void Drop(uint64_t word);
  // A slot for a number being named, or -1 where all are taken.
  int BeginNaming(uint64_t number);
  void EndNaming(int namer);

  std::atomic<uint64_t> slots_[kSlots] = {};
  std::atomic<uint64_t> naming_[kNamers] = {};  // the numbers of prepares naming a file
  std::atomic<int> replaced_[kReplacedKept];    // descriptors for CloseReplaced, or -1
  std::atomic<size_t> writing_{0};              // prepares under way
  std::atomic<uint64_t> prepares_{0};           // how many were begun
  std::atomic<bool> begun_{false};
  std::atomic<bool> stopped_{false};
  std::atomic<bool> met_file_{false};  // a file to be named early found its name taken
  // How many files held are named early at a save's path, and how many
  // prepares are naming one: 0 where no file is named at a save's path,
  // nor may be being named there.
  std::atomic<size_t> at_paths_{0};
  std::atomic<bool> over_{false};  // what Over() tells: stopped_, and writing_ 0
  // Only for Stop to wait on the last write under way.
  std::mutex mutex_;
  std::condition_variable written_;
};

// The saves of one disk: what they set out to overwrite, whether linking
// in still works, and the files prepared for them.
class Saves {
 public:
  explicit Saves(std::function<void(int, std::string_view)> before_write_through)
      : before_write_through_(std::move(before_write_through)) {}

  std::unique_ptr<SaveHandle> Examine(const std::string& path, SaveAccess access,
                                      SysError* error, PreparedSave* prepared);
  bool Save(SaveHandle& handle, std::string_view bytes, SysError* error);
  std::unique_ptr<PreparedSave> Prepare(const std::string& path, std::string_view bytes,
                                        bool name_now) {
    return prepared_.Prepare(path, bytes, name_now);
  }
  bool SavedOver(const FileId& id) const { return saved_over_.count(id) != 0; }
  // The disk made the directory at `path`.
  void Made(const std::string& path) { made_.Made(path); }

 private:
  bool Unnamed(const SaveHandle& h);
  // The same for what stands at `path` now.
  bool UnnamedAt(const std::string& path);

  const std::function<void(int, std::string_view)> before_write_through_;
  // The regular files that saves set out to replace or overwrite.
  std::set<FileId> saved_over_;
  // Once linking in has failed for want of /proc or of the right, every
  // new file would be written twice: RenameOver is used from then on.
  bool link_in_works_ = true;
  PreparedFiles prepared_;
  MadeDirectories made_;
};

}  // namespace strforge::posix
