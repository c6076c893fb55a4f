/*
 * Checks how a program's absolute path is worked out from the name it was started by, a working
 * directory and a search path, with a set of strings in place of the disk.
 */
#include "cli/program_path.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace strforge {
namespace {

TEST(ProgramPathTest, TheNameStartedByIsMadeAbsolute) {
  struct Case {
    const char* argv0;
    const char* work_dir;
    // An empty entry means the working directory: "/a::/c" tries /w/strforge before /c/strforge.
    const char* search_path;
    std::set<std::string> programs;
    // Leading "./" parts are dropped, inner ones kept.
    const char* path;
  } cases[] = {
      {"/opt/bin/strforge", "/w", "", {}, "/opt/bin/strforge"},
      {"./strforge", "/w", "", {}, "/w/strforge"},
      {"build/./strforge", "/w/", "", {}, "/w/build/./strforge"},
      {"././tools/strforge", "/w", "", {}, "/w/tools/strforge"},
      // Found along PATH, in the first directory that has it.
      {"strforge", "/w", "/a:/b:/c", {"/b/strforge", "/c/strforge"}, "/b/strforge"},
      {"strforge", "/w", "/a::/c", {"/w/strforge", "/c/strforge"}, "/w/strforge"},
      {"strforge", "/w", "bin:/c", {"/w/bin/strforge"}, "/w/bin/strforge"},
      {"strforge", "/w", "/a:", {"/w/strforge"}, "/w/strforge"},
      // Nothing better known: as given, never empty.
      {"strforge", "/w", "/a:/b", {}, "strforge"},
      {"./strforge", "", "", {}, "./strforge"},
      {"", "/w", "/a", {}, "strforge"},
  };
  for (const Case& c : cases) {
    // Matches the exact spelling, so a candidate joined as "/w//strforge" would not be found.
    auto is_program = [&](const std::string& path) { return c.programs.count(path) != 0; };
    EXPECT_EQ(ProgramPath(c.argv0, c.work_dir, c.search_path, is_program), c.path)
        << c.argv0 << " in " << c.work_dir << " along " << c.search_path;
  }
}

}  // namespace
}  // namespace strforge
