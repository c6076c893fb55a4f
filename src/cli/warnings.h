// Warnings: what a run did that the user probably did not mean, written as
// it happens and counted, so that a run that warned says so at its end.
// Each line reads "strforge: PATH: warning: ..." on standard error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace strforge {

enum class WarningAbout { File, Directory };

// Writes the warning lines about one path and counts them. Of each kind of
// warning (LF line ends, a byte-order mark, ...) the lines about the first
// kWarnedPathsPerKind paths are written; those about later paths are only
// counted, for the lines of WriteWarningsLeftOut.
constexpr size_t kWarnedPathsPerKind = 10;
void WriteWarnings(std::string_view path, const std::vector<std::string>& lines,
                   WarningAbout about = WarningAbout::File);
// The lines, without the prefix, that count the paths whose warnings were
// left out, one a kind: "warning: and 19,990 more files with LF line ends".
std::vector<std::string> WarningsLeftOut();
// Writes them; before the line that ends the run.
void WriteWarningsLeftOut();
// The line that ends a run that warned, without the prefix: how many
// warnings about how many paths; empty when there were none.
std::string WarningSummary();
// Writes that line, if there is one.
void WriteWarningSummary();
// Forgets what was counted (for tests).
void ResetWarningCount();

// "PATH: warning: ", the head of every warning line about PATH.
std::string WarningHead(std::string_view path);

}  // namespace strforge
