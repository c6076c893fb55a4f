// The one writer of diagnostics: lines on standard error that say why a run
// stopped or what it did that the user probably did not mean. Each begins
// with "strforge: " and ends with LF, and none goes to standard output.
#pragma once

#include <string_view>

namespace strforge {

// Writes "strforge: ", the text and LF to standard error, after whatever
// standard output still holds (which throws like any write there), so that
// both streams in one file or pipe keep the order of events.
void WriteDiagnostic(std::string_view text);
// The same without writing out standard output first: for a failure, where
// the report has done so already, or standard output is what failed.
void WriteDiagnosticAlone(std::string_view text);

}  // namespace strforge
