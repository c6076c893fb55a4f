// The top-level failure report: every failure that nothing else handles
// ends the run here, with exit code 1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/exception.h"

namespace strforge {

// "Exception <class> in module <module> at <offset>." LF "<message>", the
// offset in eight upper-case hexadecimal digits, cut to fit a buffer of
// 1,024 bytes with its terminating NUL.
std::string FormatFailureReport(std::string_view class_name, std::string_view module,
                                uintptr_t offset, std::string_view message);

// Flushes standard output, explains a string-table failure in one line
// (unless `explained`: its line stands already), calls `before_report` (a
// batch's summary line, which never throws), shows the report and ends the
// process with 1.
[[noreturn]] void ReportFailure(const Exception& failure, void (*before_report)() = nullptr,
                                bool explained = false);

// The failure for memory exhausted.
Exception OutOfMemory();

}  // namespace strforge
