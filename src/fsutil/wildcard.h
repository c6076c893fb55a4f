// The case-insensitive wildcard matcher the search tests paths with.
#pragma once

#include <string>

#include "fsutil/path_style.h"

namespace strforge {

// True when the pattern matches the whole subject: "*" stands for any run
// of bytes (separators included), "?" for exactly one byte, every other
// byte for itself after both are folded with style.fold_case. An empty
// subject or an empty pattern matches nothing.
bool WildcardMatch(const std::string& subject, const std::string& pattern,
                   const PathStyle& style = NativePaths());

}  // namespace strforge
