// The POSIX disk lists a directory in the byte order of its names.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fsutil/disk.h"
#include "test_files.h"

namespace strforge {
namespace {

TEST(ListDirectoryTest, NamesComeInTheirByteOrder) {
  // Names that differ in their first eight bytes, only past them, only in
  // length, and in bytes past 127, which count as unsigned.
  const std::vector<std::string> names = {
      "b", "a", "ab", "aaaaaaaaz", "aaaaaaaay", "aaaaaaaa", "aaaaaaa", "\xe9t\xe9",
      "Z", "a\x7f", "a\x80", "str00010.tbl", "str00002.tbl", "str0001.tbl", "~"};
  TempDir dir;
  for (const std::string& name : names) WriteFile(dir / name, "x");
  std::vector<DirEntry> entries;
  SysError error = 0;
  ASSERT_TRUE(NewRealDisk()->ListDirectory(dir / "", &entries, &error)) << error;
  std::vector<std::string> got;
  for (const DirEntry& entry : entries) {
    if (entry.name != "." && entry.name != "..") got.push_back(entry.name);
  }
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace strforge
