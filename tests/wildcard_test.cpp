#include "fsutil/wildcard.h"

#include <gtest/gtest.h>

#include <chrono>

namespace strforge {
namespace {

using namespace std::string_literals;

struct MatchCase {
  std::string subject;
  std::string pattern;
  bool match;
};

TEST(WildcardMatchTest, WholeSubjectWithStarAndQuestionMark) {
  const MatchCase cases[] = {
      {"C:\\A\\B.TBL", "*.tbl", true},
      {"c:\\a\\b.tbl", "*.TBL", true},
      {"C:\\A\\B.TBL.TXT", "*.tbl", false},  // the end must match too
      {"C:\\in\\ab.tbl", "ab*.tbl", false},  // and the start
      {"C:\\in\\ab.tbl", "*ab*.tbl", true},
      {"", "*", false},
      {"a", "", false},
      {"", "", false},
      {"a", "a?", false},
      {"a", "a*", true},
      {"a", "*a", true},
      {"a", "**", true},
      {"ab", "?", false},
      {"ab", "??", true},
      {"ab", "???", false},
      {"C:\\x", "?:\\*", true},
      {"C:x", "?:\\*", false},
      // "*" runs over separators, colons and dots.
      {"C:\\a:b\\c.d\\e", "C*e", true},
      {"C:\\data\\x\\y.tbl", "*data*", true},
      // Backtracking: the first "a" seen is not the one that must match.
      {"abcabd", "*abd", true},
      {"aab", "*ab", true},
      {"abcbd", "a*b?", true},
      {"mississippi", "m*iss*ppi", true},
      {"mississippi", "m*iss*x", false},
      // No escapes, no sets: pattern bytes match themselves.
      {"[a]", "[a]", true},
      {"a", "[a]", false},
      {"\\*", "\\*", true},
      {"x*y", "x*y", true},
      {"*", "?", true},
      // NUL is an ordinary byte.
      {"a\0b"s, "a?b", true},
      {"a\0b"s, "a\0b"s, true},
      {"a\0c"s, "a\0b"s, false},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(WildcardMatch(c.subject, c.pattern, WindowsPaths()), c.match)
        << "'" << c.subject << "' '" << c.pattern << "'";
    EXPECT_EQ(WildcardMatch(c.subject, c.pattern, PosixPaths()), c.match)
        << "'" << c.subject << "' '" << c.pattern << "'";
  }
}

TEST(WildcardMatchTest, FoldsCaseThroughTheStyle) {
  // The platform-free styles fold A to Z and nothing else.
  EXPECT_TRUE(WildcardMatch("AZ@[`{", "az@[`{", PosixPaths()));
  EXPECT_FALSE(WildcardMatch("\xC0", "\xE0", PosixPaths()));
  EXPECT_FALSE(WildcardMatch("\xC0", "\xE0", WindowsPaths()));
  EXPECT_TRUE(WildcardMatch("C:\\DATA\\X.TBL", "c:\\data\\*.tbl", NativePaths()));

  // Whatever the style folds with, both sides go through it.
  const PathStyle upper{'/', false, [](std::string& s) {
                          for (char& c : s)
                            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
                        }};
  EXPECT_TRUE(WildcardMatch("abc", "A?C", upper));
  const PathStyle exact{'/', false, [](std::string&) {}};
  EXPECT_FALSE(WildcardMatch("ABC", "abc", exact));
  EXPECT_TRUE(WildcardMatch("ABC", "A*", exact));
}

TEST(WildcardMatchTest, ManyStarsStayFast) {
  // A naive recursive matcher takes exponential time on these.
  const std::string subject(20000, 'a');
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(WildcardMatch(subject, "*a*a*a*a*a*a*a*a*a*a*b", PosixPaths()));
  EXPECT_TRUE(WildcardMatch(subject + "b", "*a*a*a*a*a*a*a*a*a*a*b", PosixPaths()));
  EXPECT_FALSE(WildcardMatch(subject, "*" + std::string(50, '?') + "*b", PosixPaths()));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_LT(elapsed, std::chrono::seconds(2));
}

}  // namespace
}  // namespace strforge
