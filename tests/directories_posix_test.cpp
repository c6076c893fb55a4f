// The directory descriptors that the POSIX disk's calls start from.
#include "fsutil/directories_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "test_files.h"

namespace strforge::posix {
namespace {

// The identity of what `at` names, or 0 when it names nothing.
ino_t InodeAt(const At& at) {
  struct stat st;
  return fstatat(at.dir, at.name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? st.st_ino : 0;
}

ino_t InodeOf(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(DirectoriesTest, ANameIsLookedUpFromItsDirectory) {
  TempDir dir;
  WriteFile(dir / "a.tbl", "x");
  const std::string path = dir / "a.tbl";
  const At at = AtOf(path);
  EXPECT_NE(at.dir, AT_FDCWD);
  EXPECT_STREQ(at.name, "a.tbl");
  EXPECT_EQ(InodeAt(at), InodeOf(path));
}

TEST(DirectoriesTest, PathsThatStayWhole) {
  const std::string too_long = "/" + std::string(PATH_MAX, 'd') + "/a";
  for (const std::string path : {"a.tbl", "/a.tbl", "dir/", "dir/a.tbl", "", too_long.c_str()}) {
    const At at = AtOf(path);
    EXPECT_EQ(at.dir, AT_FDCWD) << path.substr(0, 20);
    EXPECT_STREQ(at.name, path.c_str());
  }
}

TEST(DirectoriesTest, ADirectoryMadeAfterALookIsFound) {
  // A directory that a batch has yet to make is not remembered as missing.
  TempDir dir;
  const std::string path = dir / "new/a.txt";
  EXPECT_EQ(AtOf(path).dir, AT_FDCWD);
  ASSERT_EQ(mkdir((dir / "new").c_str(), 0777), 0);
  WriteFile(path, "x");
  const At at = AtOf(path);
  EXPECT_NE(at.dir, AT_FDCWD);
  EXPECT_EQ(InodeAt(at), InodeOf(path));
}

TEST(DirectoriesTest, DirectoriesInTurnEachReachTheirOwnFiles) {
  // More directories than are kept, one after another and back: each
  // name reaches the file of its own directory, never a namesake's.
  TempDir dir;
  const char* names[] = {"a/", "b/", "c/", "a/", "c/", "b/", "b/", "a/"};
  for (const char* d : {"a", "b", "c"}) {
    ASSERT_EQ(mkdir((dir / d).c_str(), 0777), 0);
    WriteFile(dir / (std::string(d) + "/f"), d);
  }
  for (const char* d : names) {
    const std::string path = dir / (std::string(d) + "f");
    EXPECT_EQ(InodeAt(AtOf(path)), InodeOf(path)) << d;
  }
}

TEST(DirectoriesTest, EachThreadKeepsItsOwn) {
  TempDir dir;
  for (const char* d : {"a", "b"}) {
    ASSERT_EQ(mkdir((dir / d).c_str(), 0777), 0);
    WriteFile(dir / (std::string(d) + "/f"), d);
  }
  const std::string a = dir / "a/f", b = dir / "b/f";
  ino_t seen = 0;
  const At mine = AtOf(a);
  std::thread other([&] {
    AtOf(b);
    AtOf(dir / "c/f");
    seen = InodeAt(AtOf(b));
  });
  other.join();
  EXPECT_EQ(seen, InodeOf(b));
  EXPECT_EQ(InodeAt(mine), InodeOf(a));  // still open: the other thread's went with it
}

}  // namespace
}  // namespace strforge::posix
