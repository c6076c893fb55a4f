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
//
// A file whose conversion raises ends the run, the failure going on up,
// unless the batch goes on past it: with /keep, whose first failure is kept
// in `tally` for the end of the run, or with /check, which makes no
// directory and goes on past a failure of a single file too. Either way its
// line is reported (Reporter::Failure), and `tally` counts every file.
void ConvertBatch(Disk& disk, Reporter& reporter, const Direction& direction,
                  const FilePair& files, std::optional<size_t> threads = std::nullopt,
                  const RunOptions& options = RunOptions(), RunTally* tally = nullptr);

// Export mode: the source is the .tbl side, the destination the .txt side,
// UTF-8 through the code page of `options` when one is given.
void ExportBatch(Disk& disk, Reporter& reporter, const SourcePath& tbl,
                 const DestinationPath& txt, const RunOptions& options = RunOptions(),
                 RunTally* tally = nullptr);
// Import mode: the source is the .txt side, the destination the .tbl side,
// UTF-8 through the code page of `options` when one is given.
void ImportBatch(Disk& disk, Reporter& reporter, const SourcePath& txt,
                 const DestinationPath& tbl, const RunOptions& options = RunOptions(),
                 RunTally* tally = nullptr);

}  // namespace strforge
