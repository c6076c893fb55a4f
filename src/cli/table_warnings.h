// The warnings about a table just loaded: what a round trip through the
// other form would change, and what the bytes of a .txt show that an
// export never writes there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tbl/tbl_file.h"

namespace strforge {

// The warning lines, each with its "PATH: warning: " head, for a table just
// loaded from `path`: by LoadTbl for an export, by LoadTxt for an import,
// which also gives what it found in the file's bytes (the table's
// Findings). At most kWarningsPerKind lines of each kind, then one line
// with the count of the rest.
constexpr size_t kWarningsPerKind = 3;
std::vector<std::string> ExportWarnings(std::string_view path,
                                        const std::vector<std::string>& items);
std::vector<std::string> ImportWarnings(std::string_view path,
                                        const std::vector<std::string>& items,
                                        const TxtFindings& findings);

// The checks behind them, pure over a table's entries.

// Where the first text that reads as an escape ("<", the shortest decimal
// form of 0 to 255, ">") begins in `text`, with its length in *length; npos
// when there is none. Exactly the texts that DecodeText changes.
size_t FindEscapeText(std::string_view text, size_t* length);
// The indexes of the entries that hold such text, in order.
std::vector<size_t> EntriesWithEscapeText(const std::vector<std::string>& items);
// The indexes of the empty entries, in order.
std::vector<size_t> EmptyEntries(const std::vector<std::string>& items);

// The entry around its bytes [at, at + length), in the escaped form of the
// .txt: at most kExcerptContext bytes of that form on either side, cut
// only between whole escapes, with "..." where cut.
constexpr size_t kExcerptContext = 20;
std::string Excerpt(std::string_view entry, size_t at, size_t length);

}  // namespace strforge
