// The single-file drivers: one load and one save on a table of their own,
// with a report line after each.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace strforge {

// Converts the .tbl file `tblPath` into the text file `txtPath`.
void ExportFile(const std::string& tblPath, const std::string& txtPath);
// Converts the text file `txtPath` into the .tbl file `tblPath`.
void ImportFile(const std::string& tblPath, const std::string& txtPath);

// Puts the paths, left to right, in place of the "%s" markers of a report
// template; nothing else is interpreted, and a "%" in a path stays as is.
std::string FormatReport(std::string_view report, const std::vector<std::string_view>& paths);

}  // namespace strforge
