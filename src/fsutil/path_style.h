// How paths are spelled: the separator, whether drive letters count, and
// how names fold case for matching. Every path function takes a style, so
// that both spellings are written once and testable on any host.
#pragma once

#include <string>

namespace strforge {

struct PathStyle {
  char separator;      // '\\' on Windows, '/' on POSIX
  bool drive_letters;  // ':' also delimits, "X:\" is absolute
  void (*fold_case)(std::string& s);  // lower-cases for WildcardMatch
};

// Windows spelling with A to Z folding only, the same on every host.
const PathStyle& WindowsPaths();
// POSIX spelling with A to Z folding.
const PathStyle& PosixPaths();
// The spelling of the system the tool runs on; on Windows names fold with
// the system's ANSI lower-casing.
const PathStyle& NativePaths();

// Lower-cases the letters A to Z and leaves every other byte alone.
void FoldAsciiCase(std::string& s);

}  // namespace strforge
