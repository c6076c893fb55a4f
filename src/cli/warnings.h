// Warnings: what a run did that the user probably did not mean, written as
// it happens and counted, so that a run that warned says so at its end.
// Each line reads "strforge: PATH: warning: ..." on standard error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fsutil/search.h"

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

// The lines, each with that head.

// A batch whose search found nothing to convert; `slash_in_name` when the
// mask holds a "/" that this build's paths do not separate at.
std::string NoMatchWarning(std::string_view dir, std::string_view mask, bool dir_has_wildcards,
                           bool slash_in_name = false);
// A directory the search could not list, or could list only in part.
std::string SearchGapWarning(const SearchGap& gap, std::string_view reason, size_t path_limit);
// A batch import of a file whose table gets a name without ".tbl".
std::string NotATableWarning(std::string_view source, std::string_view destination,
                             std::string_view mask = "*.tbl.txt");
// A source reported missing whose path is longer than the build can open.
std::string PathTooLongWarning(std::string_view path, size_t path_limit);
// A single source reported missing: a directory, whose files a mask would
// convert (`exporting`, in the spelling of `separator`)...
std::string SourceIsADirectoryWarning(std::string_view path, bool exporting, char separator);
// ... or nothing that opens, for the system's `reason`.
std::string MissingSourceWarning(std::string_view path, std::string_view reason, int error);
// A single file converted to a destination that does not exist and has no
// "." in its name: it becomes a file, where a directory may have been meant.
std::string FileNotDirectoryWarning(std::string_view destination, bool exporting,
                                    char separator);

}  // namespace strforge
