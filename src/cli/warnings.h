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

// Writes the warning lines about one path and counts them.
void WriteWarnings(std::string_view path, const std::vector<std::string>& lines,
                   WarningAbout about = WarningAbout::File);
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

// A batch whose search found nothing to convert.
std::string NoMatchWarning(std::string_view dir, std::string_view mask, bool dir_has_wildcards);
// A directory the search could not list, or could list only in part.
std::string SearchGapWarning(const SearchGap& gap, std::string_view reason, size_t path_limit);
// A batch import of a file whose table gets a name without ".tbl".
std::string NotATableWarning(std::string_view source, std::string_view destination,
                             std::string_view mask = "*.tbl.txt");
// A source reported missing whose path is longer than the build can open.
std::string PathTooLongWarning(std::string_view path, size_t path_limit);

}  // namespace strforge
