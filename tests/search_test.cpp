#include "fsutil/search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "fsutil/paths.h"
#include "test_files.h"
#include "test_memory_disk.h"

namespace strforge {
namespace {

using List = std::vector<std::string>;

const char* Name(const PathStyle& style) { return style.drive_letters ? "windows" : "posix"; }

// One tree in either spelling: `root` is the searched directory, names
// below it are written with "/" and converted.
class SearchTest : public ::testing::TestWithParam<const PathStyle*> {
 protected:
  const PathStyle& style() const { return *GetParam(); }
  std::string root() const { return style().drive_letters ? "C:\\in" : "/in"; }
  // root, the separator, then `rel` with "/" turned into the separator.
  std::string At(std::string rel) const {
    std::replace(rel.begin(), rel.end(), '/', style().separator);
    return root() + style().separator + rel;
  }
  List Search(const std::string& mask) {
    List list;
    FindFilesRecursive(disk, root(), mask, &list, style());
    return list;
  }
  List Paths(std::initializer_list<const char*> rels) const {
    List list;
    for (const char* rel : rels) list.push_back(At(rel));
    return list;
  }

  MemoryDisk disk{style()};
};

TEST_P(SearchTest, DepthFirstInListingOrder) {
  disk.AddFile(At("a.tbl"));
  disk.AddFile(At("sub/b.tbl"));
  disk.AddFile(At("c.tbl"));
  EXPECT_EQ(Search("*.tbl"), Paths({"a.tbl", "sub/b.tbl", "c.tbl"}));
  // A directory comes right after its contents, with its separator.
  EXPECT_EQ(Search("*"), Paths({"a.tbl", "sub/b.tbl", "sub/", "c.tbl"}));
}

TEST_P(SearchTest, NothingIsSorted) {
  disk.AddFile(At("z.tbl"));
  disk.AddFile(At("m/y/x.tbl"));
  disk.AddFile(At("m/b.tbl"));
  disk.AddFile(At("a.tbl"));
  EXPECT_EQ(Search("*"), Paths({"z.tbl", "m/y/x.tbl", "m/y/", "m/b.tbl", "m/", "a.tbl"}));
}

TEST_P(SearchTest, MaskMatchesTheWholePath) {
  disk.AddFile(At("ab.tbl"));
  disk.AddFile(At("data/x.tbl"));
  disk.AddFile(At("data/y.txt"));
  disk.AddFile(At("pack.tbl/z.txt"));
  disk.AddFile(At("AB.TBL.txt"));
  disk.AddFile(At(".hidden.tbl"));
  EXPECT_EQ(Search("ab*.tbl"), List{});
  EXPECT_EQ(Search("*\\ab*.tbl"), style().drive_letters ? Paths({"ab.tbl"}) : List{});
  EXPECT_EQ(Search("*/ab*.tbl"), style().drive_letters ? List{} : Paths({"ab.tbl"}));
  EXPECT_EQ(Search("*.TBL"), Paths({"ab.tbl", "data/x.tbl", ".hidden.tbl"}));
  EXPECT_EQ(Search("*data*"), Paths({"data/x.tbl", "data/y.txt", "data/"}));
  // Only a mask that can end in a separator lists a directory.
  EXPECT_EQ(Search("*.tbl*"), Paths({"ab.tbl", "data/x.tbl", "pack.tbl/z.txt", "pack.tbl/",
                                     "AB.TBL.txt", ".hidden.tbl"}));
}

TEST_P(SearchTest, ResultsBeginWithTheDirectoryAndOneSeparator) {
  disk.AddFile(At("a.tbl"));
  List list;
  FindFilesRecursive(disk, root() + style().separator, "*", &list, style());
  EXPECT_EQ(list, Paths({"a.tbl"}));
}

TEST_P(SearchTest, OnlyAppendsToTheList) {
  disk.AddFile(At("a.tbl"));
  List list{"kept"};
  FindFilesRecursive(disk, root(), "*", &list, style());
  FindFilesRecursive(disk, root(), "*", &list, style());
  EXPECT_EQ(list, (List{"kept", At("a.tbl"), At("a.tbl")}));
}

TEST_P(SearchTest, UnlistableDirectoriesAddNothing) {
  List list;
  FindFilesRecursive(disk, root(), "*", &list, style());
  EXPECT_EQ(list, List{}) << "missing directory";

  disk.AddFile(At("a.tbl"));
  disk.AddFile(At("locked/b.tbl"));
  disk.AddFile(At("open/c.tbl"));
  disk.FaultsAt(At("locked")).list = true;
  // The locked directory is still tested itself; the walk goes on behind it.
  EXPECT_EQ(Search("*"), Paths({"a.tbl", "locked/", "open/c.tbl", "open/"}));

  disk.AddFile(At("file.tbl"));
  list.clear();
  FindFilesRecursive(disk, At("file.tbl"), "*", &list, style());
  EXPECT_EQ(list, List{}) << "a file is no directory";
}

TEST_P(SearchTest, GapsNameEachDirectoryNotSeenWhole) {
  disk.AddFile(At("a.tbl"));
  disk.AddFile(At("locked/b.tbl"));
  disk.AddFile(At("open/deep/c.tbl"));
  disk.AddFile(At("open/deep/ignored.txt"));
  disk.AddFile(At("open/deep/dd.tbl"));
  disk.AddFile(At("open/deep/.tbl"));  // as long as the limit: it fits
  disk.FaultsAt(At("locked")).list = true;
  const std::string sep(1, style().separator);
  // Paths up to "open/deep/" fit; the files in it, but for one, do not.
  disk.path_limit = At("open/deep/c.tbl").size() - 1;
  List list;
  std::vector<SearchGap> gaps;
  FindFilesRecursive(disk, root(), "*.tbl", &list, style(), &gaps);
  // The list is what it is without gaps asked for.
  EXPECT_EQ(list, Search("*.tbl"));
  ASSERT_EQ(gaps.size(), 2u);
  EXPECT_EQ(gaps[0].dir, At("locked") + sep);
  EXPECT_EQ(gaps[0].error, MemoryDisk::kDenied);
  EXPECT_EQ(gaps[0].too_long, 0u);
  // Only the matching files count: ignored.txt is as long as c.tbl.
  EXPECT_EQ(gaps[1].dir, At("open/deep") + sep);
  EXPECT_EQ(gaps[1].error, 0);
  EXPECT_EQ(gaps[1].too_long, 2u);

  gaps.clear();
  list.clear();
  FindFilesRecursive(disk, At("none"), "*", &list, style(), &gaps);
  ASSERT_EQ(gaps.size(), 1u);
  EXPECT_EQ(gaps[0].dir, At("none") + sep);
  EXPECT_EQ(gaps[0].error, MemoryDisk::kNotFound);
}

TEST_P(SearchTest, LinksBackAreTestedButNotEntered) {
  disk.AddFile(At("a.tbl"));
  disk.AddDirectory(At("sub"));
  disk.AddLink(At("sub/up"), root());
  disk.AddLink(At("sub/self"), At("sub"));
  disk.AddFile(At("sub/b.tbl"));
  EXPECT_EQ(Search("*"), Paths({"a.tbl", "sub/up/", "sub/self/", "sub/b.tbl", "sub/"}));
}

TEST_P(SearchTest, LinksElsewhereAreFollowed) {
  // Not a loop: the same directory under two names is walked under both.
  disk.AddFile(At("real/x.tbl"));
  disk.AddLink(At("alias"), At("real"));
  EXPECT_EQ(Search("*.tbl"), Paths({"real/x.tbl", "alias/x.tbl"}));
}

TEST_P(SearchTest, EntersDirectoriesWithoutIdentity) {
  disk.AddFile(At("sub/b.tbl"));
  disk.FaultsAt(At("sub")).identity = true;
  EXPECT_EQ(Search("*.tbl"), Paths({"sub/b.tbl"}));
}

TEST_P(SearchTest, DeepTree) {
  std::string rel;
  for (int i = 0; i < 200; ++i) rel += "d/";
  disk.AddFile(At(rel + "deep.tbl"));
  EXPECT_EQ(Search("*.tbl"), Paths({(rel + "deep.tbl").c_str()}));
}

INSTANTIATE_TEST_SUITE_P(Styles, SearchTest,
                         ::testing::Values(&WindowsPaths(), &PosixPaths()),
                         [](const auto& param_info) {
                           return std::string(Name(*param_info.param));
                         });

// The same on the system's own disk, in a fresh temporary directory.
class RealDiskSearchTest : public ::testing::Test {
 protected:
  // root, the separator, then `rel` with "/" turned into the separator.
  std::string At(std::string rel) const {
    std::replace(rel.begin(), rel.end(), '/', NativePaths().separator);
    return IncludeTrailingBackslash(root()) + rel;
  }
  void Write(const std::string& path) {
    SysError error = 0;
    ASSERT_TRUE(RealDisk().ReplaceFile(path, "x", SaveAccess::Write, &error)) << path;
  }
  List Search(const std::string& mask) {
    List list;
    FindFilesRecursive(RealDisk(), root(), mask, &list);
    // The system's order is its own; compare the sets.
    std::sort(list.begin(), list.end());
    return list;
  }

  std::string root() const { return temp_.path().string(); }

  TempDir temp_;
};

TEST_F(RealDiskSearchTest, FindsWhatForceDirectoriesMade) {
  EXPECT_TRUE(ForceDirectories(RealDisk(), At("sub/deeper/")));
  EXPECT_TRUE(DirectoryExists(RealDisk(), At("sub/deeper")));
  EXPECT_TRUE(ForceDirectories(RealDisk(), At("sub/deeper/")));  // exists now
  Write(At("a.tbl"));
  Write(At("sub/B.TBL"));
  Write(At("sub/deeper/c.tbl"));
  Write(At("sub/d.txt"));
  EXPECT_EQ(Search("*.tbl"), (List{At("a.tbl"), At("sub/B.TBL"), At("sub/deeper/c.tbl")}));
  EXPECT_EQ(Search("*"), (List{At("a.tbl"), At("sub/"), At("sub/B.TBL"), At("sub/d.txt"),
                               At("sub/deeper/"), At("sub/deeper/c.tbl")}));

  // A file in the way.
  EXPECT_FALSE(ForceDirectories(RealDisk(), At("a.tbl/x")));
}

TEST_F(RealDiskSearchTest, OverlongPathFindsNothing) {
  List list;
  FindFilesRecursive(RealDisk(), At(std::string(5000, 'n')), "*", &list);
  EXPECT_EQ(list, List{});
}

TEST_F(RealDiskSearchTest, LinkLoopEnds) {
  Write(At("a.tbl"));
  ASSERT_TRUE(ForceDirectories(RealDisk(), At("sub")));
  Write(At("sub/b.tbl"));
  std::error_code error;
  std::filesystem::create_directory_symlink(temp_.path(), temp_.path() / "sub" / "up", error);
  if (error) GTEST_SKIP() << "no directory links here: " << error.message();
  EXPECT_EQ(Search("*"), (List{At("a.tbl"), At("sub/"), At("sub/b.tbl"), At("sub/up/")}));
}

}  // namespace
}  // namespace strforge
