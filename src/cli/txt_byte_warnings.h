// The warnings about the bytes of a .txt that an export never writes there:
// a byte-order mark, UTF-16, line ends changed to LF, NUL bytes, and the
// replacement character an editor writes for bytes it could not read. Each
// tells what the import makes of them.
#pragma once

#include <string>
#include <vector>

#include "cli/warning_list.h"
#include "tbl/tbl_file.h"

namespace strforge {

// Adds them for the entries `items` that LoadTxt read, with its findings.
void AddTxtByteWarnings(const std::vector<std::string>& items, const TxtFindings& findings,
                        WarningList* warnings);

}  // namespace strforge
