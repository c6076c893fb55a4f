#include "cli/wording.h"

#include "tbl/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace strforge {
namespace {

TEST(WordingTest, NumbersAndPaths) {
  const std::pair<uint64_t, std::string> numbers[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {2048, "2,048"},
      {65535, "65,535"}, {1234567, "1,234,567"}};
  for (const auto& [n, text] : numbers) EXPECT_EQ(Grouped(n), text);

  // A name cannot break the line or steer the terminal.
  EXPECT_EQ(PrintablePath("D:\\a\nb\x1b[2J\x7f.tbl"), "D:\\a<10>b<27>[2J<127>.tbl");
  EXPECT_EQ(PrintablePath("/data/voil\xc3\xa0.tbl"), "/data/voil\xc3\xa0.tbl");
}

// A character a page cannot hold is named by its number, and shown where
// it cannot steer the terminal.
TEST(WordingTest, ACharacterOutsideThePageIsShownUnlessItIsAControl) {
  const CodePage* page = FindCodePage("866");
  ASSERT_NE(page, nullptr);
  struct Case {
    char32_t character;
    std::string utf8;
    std::string named;
  };
  const Case cases[] = {
      {U'\u2013', "\xE2\x80\x93", "U+2013 (\xE2\x80\x93)"},  // a dash that 866 lacks
      {U'\u00A0', "\xC2\xA0", "U+00A0 (\xC2\xA0)"},          // the no-break space
      {U'\u0080', "\xC2\x80", "U+0080"},                     // C1 controls, first to last
      {U'\u0085', "\xC2\x85", "U+0085"},
      {U'\u009F', "\xC2\x9F", "U+009F"},
      {U'\x1B', "\x1B", "U+001B"},                            // escape
  };
  for (const Case& c : cases) {
    const std::string line = NotInCodePage(c.character, c.utf8, page);
    EXPECT_EQ(line.rfind("the character " + c.named + " is not in code page 866 (ibm866), ", 0),
              0u)
        << line;
  }
  EXPECT_EQ(CodePageName(nullptr), "the code page");
}

}  // namespace
}  // namespace strforge
