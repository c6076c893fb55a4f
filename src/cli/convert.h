// The single-file drivers: one load and one save on a table of their own,
// with a report line after each.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fsutil/disk.h"
#include "fsutil/paths.h"
#include "tbl/tbl_file.h"

namespace strforge {

// A conversion whose load and encoding were done ahead, on another thread,
// touching nothing: what remains is the report and the save.
struct PreparedConversion {
  FileId source;                    // the file that was read
  std::unique_ptr<TTblFile> table;  // loaded from it
  std::vector<std::string> warnings;
  std::string bytes;                // what the save writes
};

// The load and encoding of an export or an import, for any thread. Null,
// or an exception, when the source is no plain regular file or any step
// fails: the conversion itself then does it all in its turn, and fails
// there as it must.
std::unique_ptr<PreparedConversion> PrepareExport(const std::string& tblPath);
std::unique_ptr<PreparedConversion> PrepareImport(const std::string& tblPath,
                                                  const std::string& txtPath);

// Converts the .tbl file `tblPath` into the text file `txtPath`. What was
// prepared ahead is used only while its source is still the file it read.
// Given the directory that could not be made for the destination, the
// save fails with it, writing nothing.
void ExportFile(const std::string& tblPath, const std::string& txtPath,
                PreparedConversion* ahead = nullptr,
                const DirectoryFailure* missing_directory = nullptr);
// Converts the text file `txtPath` into the .tbl file `tblPath`.
void ImportFile(const std::string& tblPath, const std::string& txtPath,
                PreparedConversion* ahead = nullptr,
                const DirectoryFailure* missing_directory = nullptr);

// Puts the paths, left to right, in place of the "%s" markers of a report
// template; nothing else is interpreted, and a "%" in a path stays as is.
std::string FormatReport(std::string_view report, const std::vector<std::string_view>& paths);

}  // namespace strforge
