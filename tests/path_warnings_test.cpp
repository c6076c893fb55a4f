// The warning lines about paths, each with its head.
#include "cli/path_warnings.h"

#include <gtest/gtest.h>

#include <string>

namespace strforge {
namespace {

// Compares whole lines, so a change to punctuation, spacing or advice in any warning shows up
// here. No expected line ends in a newline. Each call gets its path, limit, separator and system
// error text as arguments, so both the "/" and the "\" wordings are checked on whichever platform
// runs the test.
TEST(PathWarningsTest, Wordings) {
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
  // The table is built in full before the first comparison. EXPECT_EQ carries on after a mismatch,
  // so one run reports every wording that differs; the cases have no label, and the two printed
  // strings tell which one failed.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

}  // namespace
}  // namespace strforge
