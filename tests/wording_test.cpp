#include "cli/wording.h"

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

}  // namespace
}  // namespace strforge
