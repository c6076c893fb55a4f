// The warning lines about paths: what a batch's search found or could not
// see, and a single source or destination that is probably not what the
// user meant. Each line comes with its "PATH: warning: " head.
#pragma once

#include <string>
#include <string_view>

#include "fsutil/search.h"

namespace strforge {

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
