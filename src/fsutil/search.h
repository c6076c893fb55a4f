// The recursive search by mask that the batch conversion runs on.
#pragma once

#include <string>
#include <vector>

#include "fsutil/disk.h"
#include "fsutil/path_style.h"

namespace strforge {

// Appends every path below `dir` that matches `mask` to the list. The mask
// is tested against the whole path (dir with a trailing separator, then the
// path below it); directories are tested with a trailing separator, after
// their own contents have been appended. Entries come in the order the
// disk lists them, depth first. A directory that cannot be listed adds
// nothing; a link back to a directory being searched is tested but not
// entered again. The list is only appended to.
void FindFilesRecursive(Disk& disk, const std::string& dir,
                        const std::string& mask,
                        std::vector<std::string>* list,
                        const PathStyle& style = NativePaths());

}  // namespace strforge
