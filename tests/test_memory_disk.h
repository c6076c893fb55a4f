// An in-memory Disk for tests: a tree of directories and files built by the
// test, listed in the order it was built, with failures injectable per path
// and a record of what the code under test asked for.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "fsutil/disk.h"
#include "fsutil/path_style.h"

namespace strforge {

class MemoryDisk : public Disk {
 public:
  // What can be made to fail at one path.
  struct Faults {
    SysError open = 0;     // OpenForRead fails with this error
    SysError replace = 0;  // a save fails with this error, file untouched
    bool list = false;     // ListDirectory fails with kDenied
    bool make = false;     // MakeDirectory fails with kDenied
    bool identity = false; // DirectoryIdentity fails
    bool size = false;     // InputFile::Size fails (gives 0)
    bool stream = false;   // a pipe: InputFile::Size gives 0 and HasSize false
    // InputFile::Read gives no more than this many bytes in all; a read
    // that asks for more then fails with read_error, or finds the end of
    // the file when that is 0.
    uint64_t read_limit = std::numeric_limits<uint64_t>::max();
    SysError read_error = 0;
  };

  // The error of a path that names nothing: 2 is "not found" on both
  // POSIX and Windows.
  static constexpr SysError kNotFound = 2;
  // The error of a path that names the wrong kind of thing.
  static constexpr SysError kWrongKind = 13;
  // The error of a listing or a creation that is refused.
  static constexpr SysError kDenied = 13;
  // The error of a call that found no descriptor or memory left.
  static constexpr SysError kShortOfResources = 24;
  // The error of a creation where the name is taken (EEXIST on POSIX).
  static constexpr SysError kExists = 17;

  // Paths are split with the style's separator (and, with drive letters,
  // "X:" in front is the drive); names compare byte for byte. Empty
  // components and "." are ignored, ".." goes up.
  explicit MemoryDisk(const PathStyle& style = NativePaths());

  // Building the tree; missing parents are made on the way.
  void AddDirectory(const std::string& path);
  void AddFile(const std::string& path, std::string contents = std::string());
  // Gives the existing directory `target` a second name, like a symlink or
  // a junction: both names lead to the same directory.
  void AddLink(const std::string& path, const std::string& target);
  // What CurrentDirectory returns; relative paths resolve against it.
  void SetCurrentDirectory(std::string dir) { cwd_ = std::move(dir); }

  // The contents of a file; false when there is no file at the path.
  bool Contents(const std::string& path, std::string* contents);
  // The faults of a path, created on first use.
  Faults& FaultsAt(const std::string& path);

  // What PathLimit returns.
  size_t path_limit = SIZE_MAX;
  // The directories MakeDirectory created, each as it was asked for.
  std::vector<std::string> made_directories;
  // Every call of the Disk interface: its name, then a space and the path
  // for the calls that take one.
  std::vector<std::string> calls;

  // Disk
  bool FileExists(const std::string& path) override;
  bool DirectoryExists(const std::string& path) override;
  bool MakeDirectory(const std::string& path, SysError* error) override;
  std::string CurrentDirectory() override;
  bool ListDirectory(const std::string& dir, std::vector<DirEntry>* entries,
                     SysError* error) override;
  size_t PathLimit() override { return path_limit; }
  bool DirectoryIdentity(const std::string& path, FileId* id) override;
  std::unique_ptr<InputFile> OpenForRead(const std::string& path,
                                         SysError* error) override;
  // Files here have no identity: a save's handle names the path alone.
  bool SaveNamed(const std::string& path, std::string_view bytes, SaveAccess access,
                 SysError* error) override;
  std::string ErrorText(SysError error) override;
  bool ShortOfResources(SysError error) const override { return error == kShortOfResources; }

 private:
  struct Node {
    bool is_dir = false;
    std::string contents;
    std::vector<std::pair<std::string, size_t>> children;  // in creation order
  };
  struct Split {
    std::string root;
    std::vector<std::string> names;
    bool trailing_separator = false;
  };

  Split SplitPath(const std::string& path) const;
  std::string Key(const std::string& path) const;
  // The node at the path, or npos.
  size_t Find(const std::string& path) const;
  // The directory that would hold the path's last name, or npos; the name
  // goes to *name.
  size_t FindParent(const std::string& path, std::string* name) const;
  size_t ChildOf(size_t dir, const std::string& name) const;
  size_t Make(const std::string& path, bool is_dir);
  const Faults* FaultsFor(const std::string& path) const;

  static constexpr size_t npos = static_cast<size_t>(-1);

  const PathStyle& style_;
  std::string cwd_;
  std::vector<Node> nodes_;
  std::map<std::string, size_t> roots_;
  std::map<std::string, Faults> faults_;
};

}  // namespace strforge
