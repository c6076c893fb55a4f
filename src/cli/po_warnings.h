// The warnings about a table on the way to or from the PO form: what a
// round trip would change there. An empty entry is a message of its own, so
// only the .tbl side loses one; text that reads as an escape is decoded as
// in the .txt.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace strforge {

// For a table loaded by LoadTbl, to be exported as a template.
std::vector<std::string> PoExportWarnings(std::string_view path,
                                          const std::vector<std::string>& items);
// For a table loaded by LoadPo, whose entries' messages begin at `lines`.
std::vector<std::string> PoImportWarnings(std::string_view path,
                                          const std::vector<std::string>& items,
                                          const std::vector<uint64_t>& lines);

// "entry 5", and with the line of its message, "entry 5 (line 31)".
std::string PoEntryName(uint64_t index, const std::vector<uint64_t>& lines);

}  // namespace strforge
