// The batch drivers: a plain source is converted as one file; a source
// with wildcards selects every matching file below its directory.
#pragma once

#include <cstddef>
#include <optional>

#include "cli/convert.h"
#include "cli/direction.h"
#include "fsutil/disk.h"

namespace strforge {

// Makes both paths absolute, then converts the source as one file, or,
// when its name holds wildcards, every file below its directory that
// matches, each to the direction's name for it below the destination
// directory. Up to `threads` threads read the next files in advance (by
// default, as many as pay on this machine); the conversions themselves,
// their report lines and saves, happen on the calling thread, in order.
void ConvertBatch(Disk& disk, Reporter& reporter, const Direction& direction,
                  const FilePair& files, std::optional<size_t> threads = std::nullopt);

// Export mode: the source is the .tbl side, the destination the .txt side,
// UTF-8 through `code_page` when one is given.
void ExportBatch(Disk& disk, Reporter& reporter, const SourcePath& tbl,
                 const DestinationPath& txt, const CodePage* code_page = nullptr);
// Import mode: the source is the .txt side, the destination the .tbl side.
void ImportBatch(Disk& disk, Reporter& reporter, const SourcePath& txt,
                 const DestinationPath& tbl, const CodePage* code_page = nullptr);

}  // namespace strforge
