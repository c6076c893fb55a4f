// The line that explains why a conversion stopped, written above the
// failure report: "PATH: what went wrong (code N)".
#pragma once

#include <string>
#include <string_view>

#include "tbl/tbl_file.h"

namespace strforge {

// The line, without the prefix, that explains a string-table failure;
// `reason` is the text of its system error, if it has one.
std::string FailureLine(const TblFailure& failure, std::string_view reason);
// Writes that line. Never throws: the failure report must follow.
void DiagnoseFailure(const TblFailure& failure) noexcept;

// Why a save is refused (TblFailure::refusal): its destination is the
// source itself; this run wrote it already, from `earlier_source`.
std::string SaveOverSourceRefusal(std::string_view source);
std::string WrittenBeforeRefusal(std::string_view earlier_source, std::string_view source);

// The line, without the prefix, for memory exhausted while the file at
// `path` was being converted.
std::string OutOfMemoryLine(std::string_view path);
// Writes that line, after what standard output holds. Never throws: the
// failure report must follow.
void DiagnoseOutOfMemory(std::string_view path) noexcept;

}  // namespace strforge
