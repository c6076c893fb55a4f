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
      // A "/" where "\\" separates is the likelier fault than the "*".
      {NoMatchWarning("C:\\game\\", "data/*.tbl", false, true),
       "C:\\game\\: warning: no path in this directory or below it matches \"data/*.tbl\", so "
       "nothing was converted; this build separates the parts of a path with \"\\\", and a "
       "\"/\" is part of a name: write the source with \"\\\", as in \"game\\data\\*.tbl\""},
      {SourceIsADirectoryWarning("/in", true, '/'),
       "/in: warning: this is a directory, not a file, so nothing was converted; a mask "
       "converts the files below it, as in \"/in/*.tbl\""},
      {SourceIsADirectoryWarning("C:\\in\\", false, '\\'),
       "C:\\in\\: warning: this is a directory, not a file, so nothing was converted; a mask "
       "converts the files below it, as in \"C:\\in\\*.tbl.txt\""},
      {MissingSourceWarning("/a.tbl", "No such file or directory\n", 2),
       "/a.tbl: warning: there is no file to convert here: No such file or directory (system "
       "error 2), so nothing was converted"},
      {MissingSourceWarning("/a.tbl", "", 0),
       "/a.tbl: warning: there is no file to convert here, so nothing was converted"},
      {FileNotDirectoryWarning("/out2", true, '/'),
       "/out2: warning: nothing is there by this name, and it has no \".\", so it is written "
       "as a file of this name, not a directory; to convert a tree into a directory, give a "
       "mask as the source, in quotes, as in: strforge /e 'dir/*.tbl' destination"},
      {FileNotDirectoryWarning("C:\\out2", false, '\\'),
       "C:\\out2: warning: nothing is there by this name, and it has no \".\", so it is "
       "written as a file of this name, not a directory; to convert a tree into a directory, "
       "give a mask as the source, as in: strforge.exe /i \"dir\\*.tbl.txt\" destination"},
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

// One kind of warning is written about ten paths, then only counted; each
// kind on its own, a path's further lines of a kind with it.
TEST(WarningsTest, AKindOfWarningIsWrittenAboutTenPathsThenCounted) {
  ResetWarningCount();
  testing::internal::CaptureStderr();
  const std::string lf = ": warning: the file holds line feeds (LF) but not a single CR";
  const std::string nul = ": warning: entry 1 (line 2) holds a NUL byte, which ends the entry";
  for (int k = 0; k < 25; ++k) {
    const std::string path = "/" + std::to_string(k) + ".txt";
    WriteWarnings(path, {path + lf});
    if (k % 2 == 0) {
      WriteWarnings(path, {path + nul, path + ": warning: 4 more entries like these, up to entry 9 (line 10)"});
    }
  }
  const std::string err = testing::internal::GetCapturedStderr();
  auto lines_with = [&](const std::string& text) {
    size_t n = 0;
    for (size_t at = err.find(text); at != std::string::npos; at = err.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(lines_with("not a single CR"), 10u);
  EXPECT_EQ(lines_with("which ends the entry"), 10u);
  EXPECT_EQ(lines_with("more entries like these"), 10u);
  EXPECT_EQ(lines_with("/9.txt: warning: the file"), 1u);
  EXPECT_EQ(lines_with("/10.txt: warning: the file"), 0u);
  EXPECT_EQ(lines_with("/10.txt: warning: entry 1"), 1u);
  EXPECT_EQ(lines_with("/18.txt: warning: entry 1"), 1u);
  EXPECT_EQ(lines_with("/20.txt"), 0u);
  EXPECT_EQ(WarningsLeftOut(),
            (std::vector<std::string>{"warning: and 15 more files with LF line ends",
                                      "warning: and 3 more files with a NUL byte inside a line"}));
  EXPECT_EQ(WarningSummary(), "51 warnings about 25 files");
  ResetWarningCount();
  EXPECT_TRUE(WarningsLeftOut().empty());
}

}  // namespace
}  // namespace strforge
