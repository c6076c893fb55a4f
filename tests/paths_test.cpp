/*
 * Checks the path helpers and the creation of directory chains against tables of cases. Each case
 * carries the path style it runs under, so Windows and POSIX rules are both tested in one run. The
 * string helpers are compared directly, with the style and the path in the failure message.
 * ExpandPath and ForceDirectories get a new MemoryDisk for each case, so no directory, planted
 * fault or recorded call leaks into the next. The disk also serves as witness: its records show
 * what was tried and in which order.
 */
#include "fsutil/paths.h"

#include <gtest/gtest.h>

#include "test_memory_disk.h"

namespace strforge {
namespace {

const PathStyle& W = WindowsPaths();
const PathStyle& P = PosixPaths();

// Told from drive_letters alone, which is enough for two styles. A third style would need another
// mark here, or its failures would be reported under the wrong name.
const char* Name(const PathStyle& style) { return style.drive_letters ? "windows" : "posix"; }

struct OneCase {
  const PathStyle& style;
  std::string path;
  std::string expected;
};

// The last byte alone decides. An empty path gains a separator too and so turns into a root, and
// "C:" turns from a bare drive into the drive's root.
TEST(TrailingBackslashTest, IncludeAppendsOnlyWhenMissing) {
  const OneCase cases[] = {
      {W, "", "\\"},
      {W, "C:\\a\\", "C:\\a\\"},
      {W, "C:\\a", "C:\\a\\"},
      {W, "C:", "C:\\"},
      {W, "a/", "a/\\"},  // "/" is an ordinary byte here
      {P, "", "/"},
      {P, "/a/", "/a/"},
      {P, "/a", "/a/"},
      {P, "a\\", "a\\/"},  // and "\" is one here
  };
  for (const OneCase& c : cases)
    EXPECT_EQ(IncludeTrailingBackslash(c.path, c.style), c.expected)
        << Name(c.style) << " " << c.path;
}

// One separator goes whatever is left behind: "C:\" shrinks to the bare drive "C:" and "/" to
// nothing, so the result need not name the same directory as before.
TEST(TrailingBackslashTest, ExcludeRemovesOneSeparatorAtMost) {
  const OneCase cases[] = {
      {W, "", ""},
      {W, "\\", ""},
      {W, "C:\\a\\\\", "C:\\a\\"},
      {W, "C:\\a", "C:\\a"},
      {W, "C:\\", "C:"},
      {W, "a/", "a/"},
      {P, "/", ""},
      {P, "/a//", "/a/"},
      {P, "a\\", "a\\"},
  };
  for (const OneCase& c : cases)
    EXPECT_EQ(ExcludeTrailingBackslash(c.path, c.style), c.expected)
        << Name(c.style) << " " << c.path;
}

struct SplitCase {
  const PathStyle& style;
  std::string path;
  std::string dir;
  std::string name;
};

// The directory part keeps its delimiter, so in each row dir followed by name gives the path back,
// as "C:" and "b.tbl" do. The colon is a delimiter under the Windows style only, which is why
// "C:b.tbl" has no directory part under POSIX.
TEST(SplitTest, CutsBehindTheLastDelimiter) {
  const SplitCase cases[] = {
      {W, "C:\\a\\b.tbl", "C:\\a\\", "b.tbl"},
      {W, "C:b.tbl", "C:", "b.tbl"},
      {W, "b.tbl", "", "b.tbl"},
      {W, "C:\\a\\", "C:\\a\\", ""},
      {W, "", "", ""},
      // Whichever delimiter stands later wins.
      {W, "a:b\\c:d", "a:b\\c:", "d"},
      {W, "a\\b:c", "a\\b:", "c"},
      {W, "x/y", "", "x/y"},
      {W, "C:\\in\\x*\\*.tbl", "C:\\in\\x*\\", "*.tbl"},
      {P, "/a/b.tbl", "/a/", "b.tbl"},
      {P, "/", "/", ""},
      {P, "C:b.tbl", "", "C:b.tbl"},
      {P, "a\\b", "", "a\\b"},
      {P, "a/b:c", "a/", "b:c"},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(ExtractDirPart(c.path, c.style), c.dir) << Name(c.style) << " " << c.path;
    EXPECT_EQ(ExtractNamePart(c.path, c.style), c.name) << Name(c.style) << " " << c.path;
  }
}

struct AbsoluteCase {
  const PathStyle& style;
  std::string path;
  bool absolute;
};

// Under the Windows style the first three bytes decide: one of whatever value, a colon, a
// backslash. "C:" is too short, "C:/a" has the wrong third byte, and a share path has no colon in
// second place.
TEST(IsAbsolutePathTest, DriveRootOnWindowsLeadingSlashOnPosix) {
  const AbsoluteCase cases[] = {
      {W, "C:\\", true},
      {W, "x:\\anything", true},
      {W, "1:\\", true},  // any byte passes for the drive
      {W, "C:", false},
      {W, "C:a", false},
      {W, "C:/a", false},
      {W, "\\\\server\\share", false},
      {W, "\\x", false},
      {W, "/a", false},
      {W, "", false},
      {P, "/", true},
      {P, "/a", true},
      {P, "a/b", false},
      {P, "C:\\", false},
      {P, "", false},
  };
  for (const AbsoluteCase& c : cases)
    EXPECT_EQ(IsAbsolutePath(c.path, c.style), c.absolute) << Name(c.style) << " " << c.path;
}

struct ExpandCase {
  const PathStyle& style;
  std::string work_dir;
  std::string path;
  std::string expected;
};

// A relative path is appended as it stands, with a separator put between only where one is
// missing: "D:\work" needs it, while "D:\" and "a" give "D:\a". "C:*.tbl" is not absolute, so it
// lands behind the work directory with its drive.
TEST(ExpandPathTest, PutsRelativePathsBehindTheWorkDirectory) {
  const ExpandCase cases[] = {
      {W, "D:\\work", "data\\a.tbl", "D:\\work\\data\\a.tbl"},
      {W, "D:\\work", "", "D:\\work\\"},
      {W, "D:\\work", "E:\\x", "E:\\x"},
      // Nothing is normalised: a leading backslash doubles.
      {W, "D:\\work", "\\x", "D:\\work\\\\x"},
      {W, "D:\\work", "..\\.\\x/y", "D:\\work\\..\\.\\x/y"},
      {W, "D:\\work", "C:*.tbl", "D:\\work\\C:*.tbl"},
      {W, "D:\\", "a", "D:\\a"},
      {P, "/srv/work", "data/a.tbl", "/srv/work/data/a.tbl"},
      {P, "/srv/work", "", "/srv/work/"},
      {P, "/srv/work", "/x", "/x"},
      {P, "/srv/work", "C:\\x", "/srv/work/C:\\x"},
      {P, "/", "a", "/a"},
      // A work directory that cannot be read keeps the path relative
      // rather than sending it to the root.
      {W, "", "a.tbl", ".\\a.tbl"},
      {P, "", "", "./"},
  };
  for (const ExpandCase& c : cases) {
    MemoryDisk disk(c.style);
    disk.SetCurrentDirectory(c.work_dir);
    EXPECT_EQ(ExpandPath(disk, c.path, c.style), c.expected)
        << Name(c.style) << " [" << c.work_dir << "] " << c.path;
  }
}

TEST(ExpandPathTest, AbsolutePathDoesNotAskForTheWorkDirectory) {
  MemoryDisk disk(W);
  EXPECT_EQ(ExpandPath(disk, "C:\\a", W), "C:\\a");
  // An empty log means the disk was not consulted, so an absolute path expands even where the work
  // directory cannot be read.
  EXPECT_TRUE(disk.calls.empty());
}

struct ForceCase {
  const char* what;
  const PathStyle& style;
  std::vector<std::string> existing_dirs;
  std::vector<std::string> existing_files;
  // Empty when the case refuses nothing.
  std::string refused;  // MakeDirectory fails here
  std::string dir;
  bool result;
  std::vector<std::string> created;
  // Keeps its defaults on success, and also where the result is false before a creation was tried,
  // as for an empty path. A false result therefore does not promise a name here.
  DirectoryFailure failed;  // what the failure names, when one was made
};

// The walk up ends at the first directory that exists: with "C:\x" there, "C:\x\y\z" makes
// "C:\x\y" and then itself, without the disk knowing "C:\". A file in the way is reported under
// its own path, and nothing below it is made.
TEST(ForceDirectoriesTest, CreatesMissingParentsTopDown) {
  constexpr SysError kExists = MemoryDisk::kExists, kDenied = MemoryDisk::kDenied;
  const ForceCase cases[] = {
      {"drive root", W, {}, {}, "", "C:\\", true, {}, {}},
      {"bare drive", W, {}, {}, "", "C:", true, {}, {}},
      {"empty", W, {"C:\\"}, {}, "", "", false, {}, {}},
      {"three missing", W, {"C:\\"}, {}, "", "C:\\x\\y\\z\\",
       true, {"C:\\x", "C:\\x\\y", "C:\\x\\y\\z"}, {}},
      {"no trailing backslash", W, {"C:\\"}, {}, "", "C:\\x\\y", true,
       {"C:\\x", "C:\\x\\y"}, {}},
      {"part exists", W, {"C:\\x"}, {}, "", "C:\\x\\y\\z", true,
       {"C:\\x\\y", "C:\\x\\y\\z"}, {}},
      {"all exist", W, {"C:\\x\\y"}, {}, "", "C:\\x\\y\\", true, {}, {}},
      {"file in the way", W, {"C:\\"}, {"C:\\x"}, "", "C:\\x\\y", false, {},
       {"C:\\x", kExists}},
      {"creation refused", W, {"C:\\"}, {}, "C:\\x\\y", "C:\\x\\y\\z", false, {"C:\\x"},
       {"C:\\x\\y", kDenied}},
      // Relative: "a" passes for a drive, and "a\b" cannot be made.
      {"relative", W, {}, {}, "", "a\\b", false, {}, {"a\\b", MemoryDisk::kNotFound}},
      // Only one trailing backslash goes; "C:\x\" is then its own parent.
      {"doubled backslash", W, {"C:\\"}, {}, "", "C:\\x\\\\", true, {}, {}},
      // Windows stops at three bytes, POSIX only at the root.
      {"short name", W, {"C:\\"}, {}, "", "ab", true, {}, {}},
      {"root", P, {}, {}, "", "/", true, {}, {}},
      {"top level", P, {"/"}, {}, "", "/a", true, {"/a"}, {}},
      {"posix missing", P, {"/"}, {}, "", "/a/b/", true, {"/a", "/a/b"}, {}},
      {"posix part exists", P, {"/a"}, {}, "", "/a/b/c", true, {"/a/b", "/a/b/c"}, {}},
      {"posix file in the way", P, {"/"}, {"/a"}, "", "/a/b", false, {}, {"/a", kExists}},
      {"posix refused", P, {"/"}, {}, "/a", "/a/b", false, {}, {"/a", kDenied}},
      // Relative without a delimiter: the parent is empty, nothing is tried.
      {"posix relative", P, {}, {}, "", "a/b", false, {}, {}},
  };
  for (const ForceCase& c : cases) {
    MemoryDisk disk(c.style);
    for (const std::string& d : c.existing_dirs) disk.AddDirectory(d);
    for (const std::string& f : c.existing_files) disk.AddFile(f);
    if (!c.refused.empty()) disk.FaultsAt(c.refused).make = true;
    // Declared inside the loop because many rows expect it empty; a value left over from an
    // earlier case would fail them.
    DirectoryFailure failed;
    EXPECT_EQ(ForceDirectories(disk, c.dir, c.style, &failed), c.result) << c.what;
    // Whole lists are compared, so a wrong order or an extra directory fails as well as a missing
    // one.
    EXPECT_EQ(disk.made_directories, c.created) << c.what;
    EXPECT_EQ(failed.dir, c.failed.dir) << c.what;
    EXPECT_EQ(failed.error, c.failed.error) << c.what;
  }
}

// Another process makes the directory between the look and the creation:
// it is there, and deeper ones are made in it.
TEST(ForceDirectoriesTest, ADirectoryMadeMeanwhileIsNoFailure) {
  // Really makes the directory through the base class, then reports kExists, as a creation does
  // that came second.
  class RacedDisk : public MemoryDisk {
   public:
    using MemoryDisk::MemoryDisk;
    bool MakeDirectory(const std::string& path, SysError* error) override {
      MemoryDisk::MakeDirectory(path, error);
      *error = kExists;
      // For "/a/b" the answer is true although the error was set, so success has to be read from
      // the return value and not from the error.
      return path != "/a";
    }
  };
  RacedDisk disk(P);
  disk.AddDirectory("/");
  DirectoryFailure failed;
  EXPECT_TRUE(ForceDirectories(disk, "/a/b", P, &failed));
  EXPECT_EQ(disk.made_directories, (std::vector<std::string>{"/a", "/a/b"}));
  // The error alone does not settle the matter: kExists counts as a failure in the table above,
  // where a file holds the name.
  EXPECT_TRUE(failed.dir.empty());
}

TEST(ForceDirectoriesTest, StopsTryingAfterAFailedCreation) {
  MemoryDisk disk(P);
  disk.AddDirectory("/");
  disk.FaultsAt("/a").make = true;
  EXPECT_FALSE(ForceDirectories(disk, "/a/b/c", P));
  std::vector<std::string> makes;
  // A refused creation does not show in made_directories, so attempts are taken from the call log.
  // Searching backwards from position 0 can match only at the start of the string, which makes
  // this a prefix test.
  for (const std::string& call : disk.calls)
    if (call.rfind("MakeDirectory ", 0) == 0) makes.push_back(call);
  EXPECT_EQ(makes, std::vector<std::string>{"MakeDirectory /a"});
}

}  // namespace
}  // namespace strforge
