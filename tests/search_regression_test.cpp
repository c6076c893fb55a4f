// Faults found by the fault suite (tests/faults/) in the recursive search,
// each kept here as the smallest tree that showed it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "fsutil/search.h"
#include "test_memory_disk.h"

namespace strforge {
namespace {

using List = std::vector<std::string>;

List Search(MemoryDisk& disk, const std::string& mask) {
  List list;
  FindFilesRecursive(disk, "/in", mask, &list, PosixPaths());
  return list;
}

// Two sibling directories linked to each other form a loop through both.
// A directory already on the way down is not entered again, so the walk
// ends; each directory is still searched under each name it has, and no
// path comes twice.
TEST(SearchRegressionTest, SiblingsLinkedToEachOtherEndWithEveryPathOnce) {
  MemoryDisk disk(PosixPaths());
  disk.AddFile("/in/a/x.tbl");
  disk.AddFile("/in/b/y.tbl");
  disk.AddLink("/in/a/l", "/in/b");
  disk.AddLink("/in/b/l", "/in/a");
  EXPECT_EQ(Search(disk, "*.tbl"),
            (List{"/in/a/x.tbl", "/in/a/l/y.tbl", "/in/b/y.tbl", "/in/b/l/x.tbl"}));
  EXPECT_EQ(Search(disk, "*"),
            (List{"/in/a/x.tbl", "/in/a/l/y.tbl", "/in/a/l/l/", "/in/a/l/", "/in/a/",
                  "/in/b/y.tbl", "/in/b/l/x.tbl", "/in/b/l/l/", "/in/b/l/", "/in/b/"}));
}

// Each directory linked twice from the one before: no loop, so every one
// of the 2^n ways down is a path of its own and is listed, once.
TEST(SearchRegressionTest, DirectoriesLinkedTwiceGiveEveryWayDownOnce) {
  MemoryDisk disk(PosixPaths());
  const int levels = 6;
  for (int i = 0; i < levels; ++i) disk.AddDirectory("/in/d" + std::to_string(i));
  for (int i = 0; i + 1 < levels; ++i) {
    const std::string next = "/in/d" + std::to_string(i + 1);
    disk.AddLink("/in/d" + std::to_string(i) + "/a", next);
    disk.AddLink("/in/d" + std::to_string(i) + "/b", next);
  }
  disk.AddFile("/in/d" + std::to_string(levels - 1) + "/x.tbl");
  List found = Search(disk, "*.tbl");
  EXPECT_EQ(found.size(), 1u + 2 + 4 + 8 + 16 + 32);  // from d5 itself and from each of d0..d4
  EXPECT_EQ(std::set<std::string>(found.begin(), found.end()).size(), found.size());
  EXPECT_EQ(found.front(), "/in/d0/a/a/a/a/a/x.tbl");
}

}  // namespace
}  // namespace strforge
