// The batch drivers: a plain source is converted as one file; a source
// with wildcards selects every matching file below its directory.
#pragma once

#include <string>

namespace strforge {

// Export mode: the source is tblPath, the destination txtPath (in batch
// mode the destination directory).
void ExportBatch(std::string tblPath, std::string txtPath);
// Import mode: the source is txtPath, the destination tblPath.
void ImportBatch(std::string tblPath, std::string txtPath);

// Removes one trailing copy of `suffix` (compared byte for byte) from path.
void StripSuffix(std::string& path, const std::string& suffix);

}  // namespace strforge
