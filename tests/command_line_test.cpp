#include "cli/command_line.h"

#include <gtest/gtest.h>

namespace strforge {
namespace {

using Args = std::vector<std::string>;

TEST(SplitCommandLineTest, WindowsRule) {
  const struct {
    const char* after_name;
    Args arguments;
  } cases[] = {
      {R"(/e "c:\my dir\a.tbl" b.txt)", {"/e", R"(c:\my dir\a.tbl)", "b.txt"}},
      {R"(a"b c"d)", {R"(a"b c"d)"}},
      {R"("a b"c)", {R"("a b"c)"}},
      {R"(x "" y)", {"x", "y"}},
      {R"(""abc)", {"abc"}},
      {"", {}},
      {"\t a\r\nb \x01", {"a", "b"}},
      {R"("/E" "")", {"/E"}},
      {R"(a "b c)", {"a", R"("b c)"}},  // an open quote runs to the end
      {R"(a\"b c")", {R"(a\"b c")"}},  // a backslash is an ordinary byte
      {"\"\"\"", {"\""}},
      {"\xe9t\xe9 \xff", {"\xe9t\xe9", "\xff"}},  // bytes above 127 are no blanks
  };
  for (const auto& c : cases) {
    Args all = SplitCommandLine(std::string("strforge.exe ") + c.after_name);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all[0], "strforge.exe");
    EXPECT_EQ(Args(all.begin() + 1, all.end()), c.arguments) << c.after_name;
  }
  EXPECT_EQ(SplitCommandLine(R"("C:\Program Files\strforge.exe" /?)"),
            (Args{R"(C:\Program Files\strforge.exe)", "/?"}));
}

TEST(HasWildcardsTest, SearchesTheWholePath) {
  EXPECT_TRUE(HasWildcards("*.tbl"));
  EXPECT_TRUE(HasWildcards(R"(c:\a?\b.tbl)"));
  EXPECT_FALSE(HasWildcards(R"(c:\a\b.tbl)"));
  EXPECT_FALSE(HasWildcards(""));
}

TEST(ParseArgumentsTest, KeysPositionsAndValidity) {
  const struct {
    Args arguments;
    TConvertMode mode;
    const char* tbl;
    const char* txt;
    bool valid;
  } cases[] = {
      {{}, Invalid, "", "", true},
      {{"/?"}, Help, "", "", true},
      {{"/?", "a"}, Help, "", "", false},
      {{"/E", "a.tbl", "a.txt"}, Export, "a.tbl", "a.txt", true},
      {{"/e", "a.tbl"}, Export, "a.tbl", "", false},
      {{"/e", "*.tbl"}, Export, "*.tbl", "", true},
      {{"/e", "a.tbl", "b.txt", "c.txt"}, Export, "a.tbl", "b.txt", true},
      // The count runs on across keys: b.txt is the second path.
      {{"a.tbl", "/e", "b.txt", "c.txt"}, Export, "", "b.txt", false},
      {{"/e", "a.tbl", "b.txt", "/?"}, Help, "a.tbl", "b.txt", true},
      {{"/i", "a.txt", "b.tbl"}, Import, "b.tbl", "a.txt", true},
      {{"/I", "*.txt"}, Import, "", "*.txt", true},
      {{"/i", "a.txt"}, Import, "", "a.txt", false},
      {{"/e", "a", "/i", "b"}, Import, "b", "", true},
      {{"/e", "/x", "out.txt"}, Export, "/x", "out.txt", true},
      {{"/e", R"(c:\a?\b.tbl)"}, Export, R"(c:\a?\b.tbl)", "", true},
      {{"/x"}, Invalid, "", "", false},
      {{"/ee", "a", "b"}, Invalid, "", "", false},
      {{"/i", "/e", "a.tbl", "b.txt"}, Export, "a.tbl", "b.txt", true},
      {{"/i", "x", "/e", "y"}, Export, "", "y", true},
  };
  for (const auto& c : cases) {
    ParsedCommandLine parsed = ParseArguments(c.arguments);
    std::string shown;
    for (const std::string& a : c.arguments) shown += a + " ";
    EXPECT_EQ(parsed.mode, c.mode) << shown;
    EXPECT_EQ(parsed.tbl_path, c.tbl) << shown;
    EXPECT_EQ(parsed.txt_path, c.txt) << shown;
    EXPECT_EQ(parsed.valid, c.valid) << shown;
  }
}

}  // namespace
}  // namespace strforge
