// The warnings that do not come from a table's load, and the count that
// ends a run that warned.
#include "cli/warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace strforge {
namespace {

TEST(WarningsTest, Wordings) {
  struct Case {
    std::string got, expected;
  };
  const Case cases[] = {
      {NoMatchWarning("/in/", "*.tbx", false),
       "/in/: warning: no path in this directory or below it matches \"*.tbx\", so nothing "
       "was converted"},
      // The two ways a mask is written that can never match.
      {NoMatchWarning("/in/x*/", "*.tbl", true),
       "/in/x*/: warning: no path in this directory or below it matches \"*.tbl\", so "
       "nothing was converted; a wildcard works only in the last part of the source"},
      {NoMatchWarning("/in/", "ui*.tbl", false),
       "/in/: warning: no path in this directory or below it matches \"ui*.tbl\", so nothing "
       "was converted; the mask is matched against the whole path, so begin it with \"*\""},
      {NoMatchWarning("/in\x1b/", "*\n", false),
       "/in<27>/: warning: no path in this directory or below it matches \"*<10>\", so "
       "nothing was converted"},
      {SearchGapWarning({"/in/locked/", 13, 0}, "Permission denied\r\n", 4095),
       "/in/locked/: warning: cannot list this directory: Permission denied (system error "
       "13), so nothing in it or below it is converted"},
      {SearchGapWarning({"/in/locked/", 13, 0}, "", 4095),
       "/in/locked/: warning: cannot list this directory (system error 13), so nothing in it "
       "or below it is converted"},
      {SearchGapWarning({"C:\\in\\", 0, 1}, "", 259),
       "C:\\in\\: warning: 1 file here that matches has a path longer than the 259 bytes "
       "this build can open, so they are reported missing"},
      {SearchGapWarning({"C:\\in\\", 0, 1200}, "", 259),
       "C:\\in\\: warning: 1,200 files here that match have paths longer than the 259 bytes "
       "this build can open, so they are reported missing"},
      {NotATableWarning("/w/readme.txt", "/g/readme"),
       "/w/readme.txt: warning: it is written as \"/g/readme\", a name that does not end in "
       ".tbl, so it is probably not a string table's text; a mask such as \"*.tbl.txt\" "
       "leaves such files out"},
      {PathTooLongWarning(std::string(300, 'a'), 259),
       std::string(300, 'a') + ": warning: the path is 300 bytes long, longer than the 259 "
                               "bytes this build can open"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(WarningsTest, SummaryCountsLinesAndDistinctPaths) {
  ResetWarningCount();
  EXPECT_EQ(WarningSummary(), "");
  WriteWarnings("/a.txt", {});  // nothing to say counts nothing
  EXPECT_EQ(WarningSummary(), "");
  WriteWarnings("/a.txt", {"/a.txt: warning: one"});
  EXPECT_EQ(WarningSummary(), "1 warning about 1 file");
  WriteWarnings("/a.txt", {"/a.txt: warning: two", "/a.txt: warning: three"});
  WriteWarnings("/b.txt", {"/b.txt: warning: four"});
  EXPECT_EQ(WarningSummary(), "4 warnings about 2 files");
  WriteWarnings("/in/", {"/in/: warning: five"}, WarningAbout::Directory);
  EXPECT_EQ(WarningSummary(), "5 warnings about 2 files and 1 directory");
  ResetWarningCount();
  WriteWarnings("/in/", {"/in/: warning: a"}, WarningAbout::Directory);
  WriteWarnings("/up/", {"/up/: warning: b"}, WarningAbout::Directory);
  EXPECT_EQ(WarningSummary(), "2 warnings about 2 directories");
  ResetWarningCount();
}

}  // namespace
}  // namespace strforge
