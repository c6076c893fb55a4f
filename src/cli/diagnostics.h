// Diagnostics on standard error: why a run stopped, and what a round trip
// would lose. Every line begins with "strforge: " and ends with LF, like
// the failure report below it; none ever goes to standard output. This is
// their one writer, their wording, and the checks behind the warnings.
//
// Entries are named "entry I (line L)": I counts from 0 as the table does,
// L from 1 as the .txt lines do (lines end at CR, as the reader cuts them).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tbl/tbl_file.h"

namespace strforge {

// Writes "strforge: ", the text and LF to standard error at once, after
// whatever standard output still holds (which throws like any write there).
void WriteDiagnostic(std::string_view text);

// The checks, pure over a table's entries.

// Where the first text that reads as an escape ("<", the shortest decimal
// form of 0 to 255, ">") begins in `text`, with its length in *length; npos
// when there is none. Exactly the texts that DecodeText changes.
size_t FindEscapeText(std::string_view text, size_t* length);
// The indexes of the entries that hold such text, in order.
std::vector<size_t> EntriesWithEscapeText(const std::vector<std::string>& items);
// The indexes of the empty entries, in order.
std::vector<size_t> EmptyEntries(const std::vector<std::string>& items);

// The warning lines, without the prefix, for a table just loaded from
// `path`: by LoadTbl for an export, by LoadTxt for an import, which also
// gives what it found in the file's bytes (the table's Findings). At most
// kWarningsPerKind lines of each kind, then one line with the count of the
// rest.
constexpr size_t kWarningsPerKind = 3;
std::vector<std::string> ExportWarnings(std::string_view path,
                                        const std::vector<std::string>& items);
std::vector<std::string> ImportWarnings(std::string_view path,
                                        const std::vector<std::string>& items,
                                        const TxtFindings& findings);

// The line, without the prefix, that explains a string-table failure;
// `reason` is the text of its system error, if it has one.
std::string FailureLine(const TblFailure& failure, std::string_view reason);
// Writes that line. Never throws: the failure report must follow.
void DiagnoseFailure(const TblFailure& failure) noexcept;

// The line, without the prefix, for memory exhausted while the file at
// `path` was being converted.
std::string OutOfMemoryLine(std::string_view path);
// Writes that line, after what standard output holds. Never throws: the
// failure report must follow.
void DiagnoseOutOfMemory(std::string_view path) noexcept;

// The pieces of the wording.

// 2048 as "2,048".
std::string Grouped(uint64_t n);
// The grouped number, a blank, and `one` or `many` as the number takes.
std::string Count(uint64_t n, std::string_view one, std::string_view many);
// A system's message on one line: a run of control bytes becomes a blank.
std::string OneLine(std::string_view text);
// A path with its control bytes (0 to 31, 127) escaped, so that no name
// can break a line or steer the terminal. Other bytes stay as they are.
std::string PrintablePath(std::string_view path);
// The entry around its bytes [at, at + length), in the escaped form of the
// .txt: at most kExcerptContext bytes of that form on either side, cut
// only between whole escapes, with "..." where cut.
constexpr size_t kExcerptContext = 20;
std::string Excerpt(std::string_view entry, size_t at, size_t length);

}  // namespace strforge
