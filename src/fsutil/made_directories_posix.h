// The directories that a disk made itself, and the names it put into them
// since. Nothing else stood in such a directory when it was made, so a
// save to any other name in it can go without a look at what stands there
// (a look that finds nothing costs about a tenth of a new file on tmpfs).
// Another program that puts a file there meanwhile is met as at any save
// whose name is taken between its look and its link.
#pragma once

#include <string>
#include <unordered_set>

namespace strforge::posix {

class MadeDirectories {
 public:
  // The disk made the directory at `path`; it counts only on file systems
  // whose names are compared byte for byte, where no other spelling can
  // name what this disk put there.
  void Made(const std::string& path);
  // The disk is to put a file or a directory at `path` (a save, even one
  // that fails or is refused, or a prepared file): true when the path is
  // in a directory that the disk made and nothing was put at it before.
  bool Claim(const std::string& path);

 private:
  std::unordered_set<std::string> made_;  // each with its trailing "/"
  // The names put, by their hash: two names of one hash make the later
  // one take a look at what stands there, which costs a call, never a
  // file; keeping the hash alone spares a copy of each path.
  std::unordered_set<size_t> put_;
  // The directory of the last claim, and whether the disk made it: files
  // come directory by directory.
  std::string last_dir_;
  bool last_made_ = false;
};

}  // namespace strforge::posix
