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
  // A file or a directory that the disk put at `path`, a save's or a
  // prepared one's, even one removed again.
  void Put(const std::string& path);
  // True when `path` is in a directory that the disk made and names
  // nothing that it put there since.
  bool NothingAt(const std::string& path) const;

 private:
  std::unordered_set<std::string> made_;  // each with its trailing "/"
  std::unordered_set<std::string> put_;
};

}  // namespace strforge::posix
