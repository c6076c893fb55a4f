// The file services the rest of the tool stands on: one small interface,
// a real implementation per platform (disk_*_posix.cpp, disk_*_win32.cpp)
// and in-memory ones in the tests. System headers are included only by the
// *_posix.cpp and *_win32.cpp twins, here and in cli/ and console/.
//
// A save takes two steps, so that its caller can decide between them:
//
//   std::unique_ptr<SaveHandle> handle =
//       disk.ExamineDestination(path, SaveAccess::Write, &error);
//   if (!handle) ...                     // nothing can be saved there: error
//   if (handle->existing() && ...) ...   // the caller's own refusal: drop the
//                                        // handle, and nothing is written
//   if (!disk.Save(*handle, bytes, &error)) ...
//
// The handle keeps what the examination found (what stands at the path,
// its identity and stamp, the file opened with the access asked for), and
// the save goes through it: no name is looked up twice. How each kind of
// destination is saved is in disk_save.h. A failed save leaves a file that
// was to be replaced or made as it was (or still missing) and no temporary
// file; a device, a FIFO or one of the process's own descriptors may have
// taken some of the bytes.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace strforge {

// The ticket of a save prepared early (Disk::PrepareSave): its bytes wait
// in an unnamed file until the save is made with this ticket; discarded,
// if still unnamed, when the ticket is destroyed.
class PreparedSave {
 public:
  virtual ~PreparedSave() = default;
};

// A system error number: errno on POSIX, GetLastError() on Windows; 0 is none.
using SysError = int;

// Identifies a file or a directory on its volume: to see a link that loops
// back, a file that a save replaced, or two names of one file.
struct FileId {
  uint64_t volume = 0;
  uint64_t index = 0;
  bool operator==(const FileId&) const = default;
  auto operator<=>(const FileId&) const = default;
};

// A regular file as it stands: its identity, its size and when it was last
// written, to the finest step the system keeps. A file rewritten in place
// keeps its identity but not its stamp (unless the system's clock did not
// move in between).
struct FileStamp {
  FileId id;
  uint64_t size = 0;
  int64_t modified = 0;  // the last write: POSIX st_mtim in ns, Windows ticks of 100 ns
  int64_t changed = 0;   // the last change of the inode (POSIX st_ctim, in ns); 0 on Windows
  bool operator==(const FileStamp&) const = default;
};

// An open file, read from its current position; closed when destroyed.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // The size in bytes; a failed query counts as 0.
  virtual uint64_t Size() = 0;
  // False for a pipe, a FIFO or a device, whose size says nothing of what
  // its reads give: such a file is read to its end instead.
  virtual bool HasSize() { return true; }
  // Reads up to `count` bytes; returns how many came back. Short reads are
  // retried, so fewer bytes than asked means the end of the file, or a read
  // that failed: then the reason is in *error, which the end of the file
  // leaves as it was.
  virtual size_t Read(void* buffer, size_t count, SysError* error) = 0;
  // Goes back to the first byte, so that the next Read begins there again;
  // false where it cannot (a stream).
  virtual bool Rewind() { return false; }
  // The stamp of the open file, as it stood when it was opened or since
  // (POSIX keeps the one look of the open, Windows asks the handle); false
  // where files have none. A caller that must know the bytes read are the
  // file's looks at its path once more afterwards.
  virtual bool Stamp(FileStamp* /*stamp*/) { return false; }
};

// The access an existing destination must open with, or be left alone:
// the save of a .txt file asks for write access, a .tbl for read and write.
enum class SaveAccess { Write, ReadWrite };

struct DirEntry {
  std::string name;
  bool is_dir = false;
};

// What Disk::ExamineDestination found at a save's path, held until the
// save through it is made or the handle is dropped. Dropping it unsaved
// leaves the destination as it was.
class SaveHandle {
 public:
  SaveHandle(std::string path, SaveAccess access) : path_(std::move(path)), access_(access) {}
  virtual ~SaveHandle() = default;
  SaveHandle(const SaveHandle&) = delete;
  SaveHandle& operator=(const SaveHandle&) = delete;

  const std::string& path() const { return path_; }
  SaveAccess access() const { return access_; }
  // The regular file that the save would replace or write over (links
  // followed, or behind one of the process's own descriptors), as it stood
  // when it was opened; null where the save makes a new file, writes to a
  // device, a FIFO or a pipe, or where this disk cannot tell files apart.
  const FileStamp* existing() const { return has_existing_ ? &existing_ : nullptr; }
  // False for a device or a FIFO, which keeps none of the bytes as a file.
  bool keeps_bytes() const { return keeps_bytes_; }
  // The file that the save made, where the disk knows it without a look
  // (one renamed over the old file); null otherwise, and before the save.
  const FileId* made() const { return has_made_ ? &made_ : nullptr; }

 protected:
  void SetExisting(const FileStamp& stamp) {
    existing_ = stamp;
    has_existing_ = true;
  }
  void SetMade(const FileId& id) {
    made_ = id;
    has_made_ = true;
  }
  void SetDevice() { keeps_bytes_ = false; }

 private:
  std::string path_;
  SaveAccess access_;
  FileStamp existing_;
  bool has_existing_ = false;
  bool keeps_bytes_ = true;
  FileId made_;
  bool has_made_ = false;
};

class Disk {
 public:
  virtual ~Disk() = default;

  // True when the path names something that exists and is not a directory
  // (on POSIX, what its links lead to). Each call asks the file system once
  // (stat, GetFileAttributesA) and remembers nothing. False for an empty
  // path and for one that cannot be queried.
  virtual bool FileExists(const std::string& path) = 0;
  // True when the path names an existing directory.
  virtual bool DirectoryExists(const std::string& path) = 0;
  // Creates one directory (its parent must exist); true when it was
  // created, else false with the reason in *error.
  virtual bool MakeDirectory(const std::string& path, SysError* error) = 0;
  // The process's current directory, without a trailing separator; empty
  // when it cannot be read.
  virtual std::string CurrentDirectory() = 0;
  // The entries of `dir` (which ends with a separator), "." and ".."
  // included as the system reports them: in the system's order on Windows,
  // in the byte order of their names on POSIX (so that a run is the same
  // on every file system). False when the directory cannot be enumerated,
  // with the reason in *error.
  virtual bool ListDirectory(const std::string& dir, std::vector<DirEntry>* entries,
                             SysError* error) = 0;
  // The longest path, in bytes, that this disk's calls accept; a longer
  // one names nothing they can reach.
  virtual size_t PathLimit() { return SIZE_MAX; }
  // The identity of the directory at `path`; false when it cannot be had.
  virtual bool DirectoryIdentity(const std::string& path, FileId* id) = 0;

  // Opens an existing file, not a directory, for reading; on Windows others
  // may read it but not write it meanwhile. A FIFO without a writer opens
  // on POSIX and reads as empty, instead of waiting. Null on failure, with
  // the reason in *error.
  virtual std::unique_ptr<InputFile> OpenForRead(const std::string& path,
                                                 SysError* error) = 0;

  // The first step of a save: looks at what stands at `path` and opens an
  // existing destination with `access`, so that one which may not be
  // written fails here, untouched. Null, with the reason in *error, where
  // nothing can be saved. Given the ticket of a save prepared for this
  // very path, the prepared file takes the name where nothing stands there
  // yet (the handle then removes it again if dropped unsaved). The default
  // knows nothing of what stands there and leaves it all to SaveNamed.
  virtual std::unique_ptr<SaveHandle> ExamineDestination(const std::string& path,
                                                         SaveAccess access, SysError* error,
                                                         PreparedSave* prepared = nullptr);
  // The second step: makes the destination hold exactly `bytes` (the bytes
  // of the prepared save, where the handle took one). False, with the
  // reason in *error, on failure; what the destination holds then is at
  // the top of this file. A handle is saved through once.
  virtual bool Save(SaveHandle& handle, std::string_view bytes, SysError* error);
  // Both steps, for a caller with nothing to decide between them.
  bool ReplaceFile(const std::string& path, std::string_view bytes, SaveAccess access,
                   SysError* error, PreparedSave* prepared = nullptr) {
    std::unique_ptr<SaveHandle> handle = ExamineDestination(path, access, error, prepared);
    return handle && Save(*handle, bytes, error);
  }

  // Writes `bytes` early into an unnamed file in the directory of `path`,
  // where that directory exists and nothing stands at `path`; the ticket
  // that the save of `path` is later examined with, or null where nothing
  // was prepared (this disk cannot, preparing has stopped, or the file
  // would not be new). The bytes of that save must be these. Any thread may
  // call it.
  //
  // With `name_now`, the file also takes the name at once where nothing
  // stands there: it is then removed again unless its save is made, and
  // an interruption removes it before the process ends; an earlier save
  // that meets it under another of its names (a file system that folds
  // case, a link) takes the name back from it, as in order it would have
  // found nothing there. Not for a name that an earlier save may need as
  // a directory.
  virtual std::unique_ptr<PreparedSave> PrepareSave(const std::string& /*path*/,
                                                    std::string_view /*bytes*/,
                                                    bool /*name_now*/ = false) {
    return nullptr;
  }

  // The stamp of the regular file at `path`, which must not be a link, from
  // one look at it (lstat; on Windows one open for no access); false for
  // anything else, and where files cannot be told apart.
  virtual bool RegularFileStamp(const std::string& /*path*/, FileStamp* /*stamp*/) {
    return false;
  }
  // The identity of what `path` names, links followed, a file or not;
  // false when it cannot be had.
  virtual bool FileIdentity(const std::string& /*path*/, FileId* /*id*/) { return false; }
  // The stamp of what `path` names, links followed, a regular file or not
  // (its size and times are then what the system says); false when it
  // cannot be had.
  virtual bool StampOf(const std::string& /*path*/, FileStamp* /*stamp*/) { return false; }
  // True when a save of this disk has set out to replace or overwrite the
  // regular file with this identity (its volume and index), whether or not
  // that save succeeded, so that what was read of it before may be out of
  // date. A disk that cannot tell says true.
  virtual bool SavedOver(const FileId& /*id*/) { return true; }

  // A short description of a system error, for diagnostics.
  virtual std::string ErrorText(SysError error) = 0;
  // Whether the error says that the process had no descriptor or memory
  // left to give (too many open files, out of memory): a step that failed
  // so may go through once others have given theirs back.
  virtual bool ShortOfResources(SysError /*error*/) const { return false; }

  // Called by Save just before it writes `bytes` through one of the
  // process's own descriptors (a POSIX one, `descriptor`), so that what the
  // process wrote to that file before comes first, and what it writes now
  // is known where it shows: the entry gives it the flush of standard
  // output, which the disk knows nothing of, and the console's following of
  // its screen. It may throw; then nothing is written.
  using WriteThroughHook = std::function<void(int descriptor, std::string_view bytes)>;
  void SetBeforeWriteThrough(WriteThroughHook hook) { before_write_through_ = std::move(hook); }

 protected:
  void BeforeWriteThrough(int descriptor, std::string_view bytes) {
    if (before_write_through_) before_write_through_(descriptor, bytes);
  }
  // The save of the default handle, for a disk whose files have no
  // identity (the tests'): makes the file at `path` hold `bytes`.
  virtual bool SaveNamed(const std::string& /*path*/, std::string_view /*bytes*/,
                         SaveAccess /*access*/, SysError* error) {
    *error = 0;
    return false;
  }

 private:
  WriteThroughHook before_write_through_;
};

// The platform's real file system. Any thread may read through it
// (FileExists, DirectoryExists, OpenForRead, RegularFileStamp) and prepare
// saves (PrepareSave) while one thread, the same throughout, does
// everything else.
Disk& RealDisk();
// Another real disk, that shares nothing that RealDisk remembers (the
// files it saved over, how it saves and whether it still prepares): for a
// run of its own, as a test's.
std::unique_ptr<Disk> NewRealDisk();

}  // namespace strforge
