// The file services the rest of the tool stands on: one small interface,
// a real implementation per platform (disk_posix.cpp, disk_win32.cpp) and an
// in-memory one in the tests. Nothing above this layer includes a system
// header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace strforge {

// A system error number: errno on POSIX, GetLastError() on Windows; 0 is none.
using SysError = int;

// An open file, read from its current position; closed when destroyed.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // The size in bytes; a failed query counts as 0.
  virtual uint64_t Size() = 0;
  // Reads up to `count` bytes; returns how many came back (0 on failure or
  // at the end of the file). Short reads are retried, so fewer bytes than
  // asked means the file has no more.
  virtual size_t Read(void* buffer, size_t count) = 0;
};

// How an existing destination is opened before it is replaced: the save of
// a .txt file asks for write access, the save of a .tbl file for read and
// write access.
enum class SaveAccess { Write, ReadWrite };

struct DirEntry {
  std::string name;
  bool is_dir = false;
};

// Identifies a file or a directory on its volume: to see a link that loops
// back, or a file that a save replaced.
struct FileId {
  uint64_t volume = 0;
  uint64_t index = 0;
  bool operator==(const FileId&) const = default;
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
  // Creates one directory (its parent must exist); true when it was created.
  virtual bool MakeDirectory(const std::string& path) = 0;
  // The process's current directory, without a trailing separator; empty
  // when it cannot be read.
  virtual std::string CurrentDirectory() = 0;
  // The entries of `dir` (which ends with a separator), "." and ".."
  // included as the system reports them, in the order this platform lists
  // them. False when the directory cannot be enumerated.
  virtual bool ListDirectory(const std::string& dir,
                             std::vector<DirEntry>* entries) = 0;
  // The identity of the directory at `path`; false when it cannot be had.
  virtual bool DirectoryIdentity(const std::string& path, FileId* id) = 0;

  // Opens an existing file for reading, others may read but not write it
  // meanwhile. Null on failure, with the reason in *error.
  virtual std::unique_ptr<InputFile> OpenForRead(const std::string& path,
                                                 SysError* error) = 0;

  // Makes the file at `path` hold exactly `bytes`. A regular file (or a
  // missing one) is replaced whole: the bytes go to a temporary file beside
  // it which is renamed over it only when complete, so on failure the old
  // contents stay and the temporary file is gone. An existing file that
  // cannot be opened with `access` is left untouched and fails. Anything
  // else (a device, a FIFO) is written in place. False on any failure, with
  // the reason in *error.
  virtual bool ReplaceFile(const std::string& path, std::string_view bytes,
                           SaveAccess access, SysError* error) = 0;

  // The identity of the regular file at `path`, which must not be a link;
  // false for anything else, and where files cannot be told apart.
  virtual bool RegularFileIdentity(const std::string& /*path*/, FileId* /*id*/) {
    return false;
  }
  // True when ReplaceFile of this disk has replaced or overwritten the
  // regular file with this identity (its volume and index), so that what
  // was read of it before may be out of date. A disk that cannot tell says
  // true.
  virtual bool SavedOver(const FileId& /*id*/) { return true; }

  // A short description of a system error, for diagnostics.
  virtual std::string ErrorText(SysError error) = 0;
};

// The platform's real file system. Any thread may read through it
// (FileExists, DirectoryExists, OpenForRead, RegularFileIdentity) while one
// thread, the same throughout, does everything else.
Disk& RealDisk();

}  // namespace strforge
