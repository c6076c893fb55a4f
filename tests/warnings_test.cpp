// The count of the warnings written, the cap on each kind, and the line
// that ends a run that warned.
#include "cli/warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace strforge {
namespace {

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
