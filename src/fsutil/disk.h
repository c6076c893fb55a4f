// The file services the rest of the tool stands on: one small interface,
// a real implementation per platform (disk_posix.cpp, disk_win32.cpp) and an
// in-memory one in the tests. System headers are included only by the
// *_posix.cpp and *_win32.cpp twins, here and in cli/ and console/; the
// build compiles one of each pair, and everything else is the same on both.
//
// Saving a file
// -------------
// A save is one call, ReplaceFile(path, bytes, access, &error, guard). The
// caller:
//
//   1. makes every byte of the file first: a save is never written in parts;
//   2. calls ReplaceFile once, with the access that an existing destination
//      must grant: SaveAccess::Write for a .txt file, ReadWrite for a .tbl;
//      and, where some files must not be written (the file being converted,
//      one this run already wrote), a SaveGuard, which ExamineDestination
//      asks about the regular file it found and which is told when a
//      regular file took the bytes;
//   3. on false reports `error`, or the guard's refusal. A destination that was to be replaced or
//      made holds what it held, or is still missing, and no temporary file
//      is left; one written in place may have taken some of the bytes (a
//      device, a FIFO, a descriptor; an overwrite in place fails before its
//      first byte when the room for them cannot be had);
//   4. may ask SavedOver(id), then or later, whether a regular file it read
//      before was among those that saves set out to replace or overwrite.
//
// Both twins take the same steps, under the same names:
//
//   ExamineDestination  finds what stands at the path (on POSIX, following
//                       its links) and opens an existing destination with
//                       the access asked for, so that a file the process
//                       may not write, or one the guard refuses, is left
//                       untouched
//   ChooseSave          the way to take and the way after it, from what was
//                       found: the table below, in disk_save.h for both
//   the ways:
//     LinkIn            (POSIX) the bytes go to an unnamed file in the
//                       directory, which is given the name once it holds them
//     RenameOver        CreateTemporary beside the destination, the bytes,
//                       (POSIX) the old file's mode and owner, then
//                       CommitTemporary renames it over the destination;
//                       DiscardTemporary removes it on every failure
//     OverwriteReserved room for the new length is reserved first, then the
//                       bytes go over the old ones and the file is cut to
//                       their length
//     WriteInPlace      the bytes are written into the file itself
//     WriteThrough      (POSIX) the bytes are written through the process's
//                       own descriptor, at its position (at the end where it
//                       appends), after Disk's BeforeWriteThrough hook; the
//                       descriptor stays open and nothing is cut
//
// What stands at the path           First way         Then, where the first cannot be taken
// --------------------------------  ----------------  --------------------------------------
// nothing yet                       LinkIn (POSIX)    RenameOver; once linking has failed
//                                                       for want of /proc or of the right,
//                                                       RenameOver first for the rest of
//                                                       the run
//                                   RenameOver (Win)  -
// a regular file that opens with    RenameOver        OverwriteReserved
//   the access asked for
// the same, with more than one      OverwriteReserved -
//   name (hard links): a new file
//   would take this name only
// a device or a FIFO that opens     WriteInPlace      -
//   with the access asked for
// one of the process's own          WriteThrough      -
//   descriptors, open for writing
//   (POSIX: /dev/stdout, /dev/fd/N,
//   /proc/self/fd/N)
// a symbolic link (POSIX)           the row of what its chain of links ends at, saved at the
//                                     name at the end of the chain: the links stay; a chain
//                                     that leads through the process's own descriptor
//                                     directory is that descriptor's row
// anything else                     refused, untouched, with the reason the look or the open
//                                     gave: a directory, a file that does not open with that
//                                     access, a FIFO without a reader (not waited for), a
//                                     link that loops, a path through a file or a missing
//                                     directory, "", a descriptor not open for writing
//
// A way cannot be taken here when: LinkIn, the unnamed file cannot be
// made, or the link is refused (the name taken meanwhile, no /proc, no
// right); RenameOver, the directory takes no new file (no right to write
// it); OverwriteReserved (POSIX), the file no longer opens. Nothing is done
// then, and the next way is taken; where none is left, the save fails with
// the reason of the first way that gave one.
//
// Saves prepared ahead (POSIX): a thread that has the bytes of a later save
// may write them, before the save's turn, into an unnamed file in the
// destination's directory (PrepareSave), where that directory exists and
// nothing stands at the path yet. In its turn, ReplaceFile takes the steps
// above as ever, and where they come to LinkIn at that very path, the
// prepared file is given the name instead of a new one being written; in
// every other case it is discarded. So that the batch on disk is the one
// a save in order makes: a prepared write that fails stops all preparing
// and discards every prepared file, and a save that finds the disk full
// while prepared files take room discards them all and is tried once more.
// No name appears before its turn, and an interruption leaves nothing: an
// unnamed file goes with the process.
//
// A new file gets the mode any new file gets (0666 less the umask on
// POSIX); RenameOver gives a replaced file's mode to its successor, and its
// owner where the process may. On Windows the file replaced stays open
// until the rename, others may read it but not write it meanwhile; that
// twin looks for no symbolic links and renames over the name given (it
// counts hard links, from the file it opened).
//
// The ways that write into the file itself hold interruptions off until
// the last byte (OverwriteReserved; WriteThrough into a regular file), so
// that an interruption finds the old bytes or the new ones. A device, a
// FIFO or a pipe may wait for its reader for as long as it likes: an
// interruption is taken there at once.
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

// The bytes of a save written ahead of its turn (Disk::PrepareSave);
// discarded, if still unnamed, when destroyed.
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
  // The stamp of the open file as it stands now (fstat,
  // GetFileInformationByHandle); false where files have none.
  virtual bool Stamp(FileStamp* /*stamp*/) { return false; }
};

// The access an existing destination of ReplaceFile must open with, or be
// left alone: the save of a .txt file asks for write access, the save of a
// .tbl file for read and write access.
enum class SaveAccess { Write, ReadWrite };

struct DirEntry {
  std::string name;
  bool is_dir = false;
};

// What a save must not write, and what it wrote: see the calling sequence
// above. Called on the thread that saves, from inside ReplaceFile; it may
// ask the disk about other paths.
class SaveGuard {
 public:
  virtual ~SaveGuard() = default;
  // Whether the existing regular file at the destination (links followed)
  // may be written; asked before any byte is. False refuses the save: it
  // fails with *error left 0 and the destination untouched.
  virtual bool MayWrite(const FileId& existing) = 0;
  // A regular file took the bytes: the save succeeded. Its name leads to
  // it; the guard looks its identity up when it needs it (a lookup on
  // every save costs a batch a twentieth of its time).
  virtual void Wrote() = 0;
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

  // Makes the file at `path` hold exactly `bytes`, the way the table at the
  // top of this file gives for what stands there. False on any failure,
  // with the reason in *error, or with *error left 0 when `guard` refused;
  // what the destination holds then is in the calling sequence above.
  virtual bool ReplaceFile(const std::string& path, std::string_view bytes,
                           SaveAccess access, SysError* error,
                           SaveGuard* guard = nullptr) = 0;

  // Writes `bytes`, ahead of their save's turn, into an unnamed file in
  // the directory of `path`, when that directory exists and nothing stands
  // at `path` (see "Saves prepared ahead" above). A later
  // ReplaceFile(path, bytes), `bytes` being the very same buffer, untouched,
  // while the result lives, may give it the name. Null where nothing was
  // prepared: this disk cannot, preparing has stopped, or the file would
  // not be new. Any thread may call it.
  virtual std::unique_ptr<PreparedSave> PrepareSave(const std::string& /*path*/,
                                                    std::string_view /*bytes*/) {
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
  // True when ReplaceFile of this disk has set out to replace or overwrite
  // the regular file with this identity (its volume and index), whether or
  // not that save succeeded, so that what was read of it before may be out
  // of date. A disk that cannot tell says true.
  virtual bool SavedOver(const FileId& /*id*/) { return true; }

  // A short description of a system error, for diagnostics.
  virtual std::string ErrorText(SysError error) = 0;

  // Called by ReplaceFile just before it writes through one of the
  // process's own descriptors (WriteThrough), so that what the process
  // wrote to that file before comes first: the entry gives it the flush of
  // standard output, which the disk knows nothing of. It may throw; then
  // nothing is written.
  void SetBeforeWriteThrough(std::function<void()> hook) {
    before_write_through_ = std::move(hook);
  }

 protected:
  void BeforeWriteThrough() {
    if (before_write_through_) before_write_through_();
  }

 private:
  std::function<void()> before_write_through_;
};

// The platform's real file system. Any thread may read through it
// (FileExists, DirectoryExists, OpenForRead, RegularFileStamp) and
// prepare saves (PrepareSave) while one
// thread, the same throughout, does everything else.
Disk& RealDisk();
// Another real disk, that shares nothing that RealDisk remembers (the
// files it saved over, how it saves and whether it still prepares): for a
// run of its own, as a test's.
std::unique_ptr<Disk> NewRealDisk();

}  // namespace strforge
