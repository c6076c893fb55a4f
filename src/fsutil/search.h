// The recursive search by mask that the batch conversion runs on.
#pragma once

#include <string>
#include <vector>

#include "fsutil/disk.h"
#include "fsutil/path_style.h"

namespace strforge {

// A directory whose entries the search could not see, all or some: it
// could not be listed, or some of its names make paths that the disk
// cannot open.
struct SearchGap {
  std::string dir;      // ends with the separator
  SysError error = 0;   // why it could not be listed; 0 when it was
  size_t too_long = 0;  // matching files whose paths are too long to open
};

// Appends every path below `dir` that matches `mask` to the list. The mask
// is tested against the whole path (dir with a trailing separator, then the
// path below it); directories are tested with a trailing separator, after
// their own contents have been appended. Entries come in the order the
// disk lists them, depth first. A directory that cannot be listed adds
// nothing; a link back to a directory being searched is tested but not
// entered again. The list is only appended to.
//
// When `gaps` is given, every directory that could not be listed is
// appended to it, in the order met, and so is every listed directory that
// holds matching files whose paths pass the disk's limit (listed, but no
// call can open them). The list of paths is the same either way.
void FindFilesRecursive(Disk& disk, const std::string& dir,
                        const std::string& mask,
                        std::vector<std::string>* list,
                        const PathStyle& style = NativePaths(),
                        std::vector<SearchGap>* gaps = nullptr);

}  // namespace strforge
