// Saves prepared with their name given at once: the name is there before
// the save, stays once the save is made, and goes again when the save is
// dropped; a file met under another of its names gives the name up to the
// save in order; a file prepared over an old one waits beside it under a
// temporary name until its turn. Only POSIX prepares saves.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fsutil/disk.h"
#include "test_files.h"

namespace strforge {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<PreparedSave> NameOnAnotherThread(Disk& disk, const std::string& path,
                                                  std::string_view bytes) {
  std::unique_ptr<PreparedSave> prepared;
  std::thread([&] { prepared = disk.PrepareSave(path, bytes, /*name_now=*/true); }).join();
  return prepared;
}

TEST(NamedEarlyTest, TheNameStaysOnlyWithItsSave) {
  if (!PosixFileSystem()) GTEST_SKIP() << "no prepared saves here";
  TempDir dir;
  std::unique_ptr<Disk> disk = NewRealDisk();
  const std::string kept = dir / "kept", dropped = dir / "dropped", bytes(5000, 'n');
  std::unique_ptr<PreparedSave> first = NameOnAnotherThread(*disk, kept, bytes);
  std::unique_ptr<PreparedSave> second = NameOnAnotherThread(*disk, dropped, bytes);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"dropped", "kept"}));
  EXPECT_EQ(ReadFile(kept), bytes);

  SysError error = 0;
  EXPECT_TRUE(disk->ReplaceFile(kept, "other bytes", SaveAccess::Write, &error, first.get()));
  first.reset();
  // A save whose turn never came: its name goes again, and so does one
  // whose handle was dropped unsaved.
  second.reset();
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"kept"});
  EXPECT_EQ(ReadFile(kept), bytes);  // the prepared bytes are the save's bytes

  std::unique_ptr<PreparedSave> third = NameOnAnotherThread(*disk, dir / "third", bytes);
  ASSERT_TRUE(third);
  {
    std::unique_ptr<SaveHandle> handle =
        disk->ExamineDestination(dir / "third", SaveAccess::Write, &error, third.get());
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->existing(), nullptr);  // new, as the save in order finds it
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"kept"});
}

TEST(NamedEarlyTest, TakesNoNameThatIsThere) {
  if (!PosixFileSystem()) GTEST_SKIP() << "no prepared saves here";
  TempDir dir;
  std::unique_ptr<Disk> disk = NewRealDisk();
  WriteFile(dir / "linked", "linked bytes");
  fs::create_hard_link(dir / "linked", dir / "other");
  fs::create_symlink("nowhere", dir / "dangling");
  EXPECT_FALSE(NameOnAnotherThread(*disk, dir / "linked", "new"));
  EXPECT_FALSE(NameOnAnotherThread(*disk, dir / "dangling", "new"));
  EXPECT_FALSE(NameOnAnotherThread(*disk, dir / "missing/a", "new"));
  EXPECT_EQ(ReadFile(dir / "linked"), "linked bytes");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"dangling", "linked", "other"}));
}

// The names in `dir` but the temporaries of a replacement.
std::vector<std::string> NamesButTemporaries(TempDir& dir) {
  std::vector<std::string> names;
  for (const std::string& name : dir.Names()) {
    if (name.rfind(".strforge-", 0) != 0) names.push_back(name);
  }
  return names;
}

TEST(NamedEarlyTest, AnOldFileIsReplacedOnlyInItsTurn) {
  // A file of one name at the path: the prepared file waits under a
  // temporary name beside it, and the save in order renames it over the
  // old file with the mode that its examination finds.
  if (!PosixFileSystem()) GTEST_SKIP() << "no prepared saves here";
  struct Case {
    const char* what;
    fs::perms mode_then, mode_now;
  };
  const Case cases[] = {
      {"the mode a new file gets", fs::perms(0644), fs::perms(0644)},
      {"a mode of its own", fs::perms(0600), fs::perms(0600)},
      {"a mode changed since", fs::perms(0644), fs::perms(0640)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::unique_ptr<Disk> disk = NewRealDisk();
    const std::string old = dir / "old";
    WriteFile(old, "old bytes");
    fs::permissions(old, c.mode_then);
    std::unique_ptr<PreparedSave> prepared = NameOnAnotherThread(*disk, old, "new bytes");
    ASSERT_TRUE(prepared);
    EXPECT_EQ(ReadFile(old), "old bytes");
    ASSERT_EQ(dir.Names().size(), 2u);  // and the temporary
    fs::permissions(old, c.mode_now);
    SysError error = 0;
    std::unique_ptr<SaveHandle> handle =
        disk->ExamineDestination(old, SaveAccess::Write, &error, prepared.get());
    ASSERT_TRUE(handle);
    EXPECT_TRUE(handle->existing());  // for the caller to refuse, as in order
    ASSERT_TRUE(disk->Save(*handle, "new bytes", &error));
    handle.reset();
    prepared.reset();
    EXPECT_EQ(ReadFile(old), "new bytes");
    EXPECT_EQ(fs::status(old).permissions(), c.mode_now);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"old"});
  }
}

TEST(NamedEarlyTest, AReplacementNotUsedLeavesNoTemporary) {
  // What the examination in order finds decides: a directory in the way
  // is refused, a file that gained a second name is written in place, a
  // link put in the old file's place is followed to its end, and a save
  // that never comes leaves the old file; no temporary stays.
  if (!PosixFileSystem()) GTEST_SKIP() << "no prepared saves here";
  for (const char* what :
       {"never saved", "directory in the way", "hard link since", "link put there since"}) {
    SCOPED_TRACE(what);
    const std::string kind = what;
    TempDir dir;
    std::unique_ptr<Disk> disk = NewRealDisk();
    const std::string old = dir / "old";
    WriteFile(old, "old bytes");
    std::unique_ptr<PreparedSave> prepared = NameOnAnotherThread(*disk, old, "new bytes");
    ASSERT_TRUE(prepared);
    if (kind == "directory in the way") {
      fs::remove(old);
      fs::create_directory(old);
    } else if (kind == "hard link since") {
      fs::create_hard_link(old, dir / "second");
    } else if (kind == "link put there since") {
      fs::rename(old, dir / "second");
      fs::create_symlink("second", old);
    }
    SysError error = 0;
    if (kind != "never saved") {
      std::unique_ptr<SaveHandle> handle =
          disk->ExamineDestination(old, SaveAccess::Write, &error, prepared.get());
      if (kind == "directory in the way") {
        EXPECT_FALSE(handle);
      } else {
        ASSERT_TRUE(handle);
        ASSERT_TRUE(disk->Save(*handle, "new bytes", &error));
        EXPECT_EQ(ReadFile(dir / "second"), "new bytes");  // the file the name leads to
        EXPECT_EQ(fs::is_symlink(old), kind == "link put there since");
      }
    }
    prepared.reset();
    EXPECT_EQ(dir.Names().size(), NamesButTemporaries(dir).size());
    if (kind == "never saved") {
      EXPECT_EQ(ReadFile(old), "old bytes");
    }
  }
}

// How many descriptors this process has open.
size_t OpenDescriptors() {
  const fs::path own = "/proc/self/fd";
  if (!fs::exists(own)) return 0;
  return static_cast<size_t>(std::distance(fs::directory_iterator(own), fs::directory_iterator()));
}

TEST(NamedEarlyTest, ManyFilesHeldAtOnceEachGoToTheirOwnSave) {
  // More saves prepared than a batch reads ahead, new names and old files
  // in turn, each with bytes of its own: every save made finds its own
  // bytes, and every one dropped leaves what stood there before.
  if (!PosixFileSystem()) GTEST_SKIP() << "no prepared saves here";
  TempDir dir;
  const size_t open_before = OpenDescriptors();
  std::unique_ptr<Disk> disk = NewRealDisk();
  const int kFiles = 300;
  auto path = [&](int k) { return dir / ("f" + std::to_string(k)); };
  auto bytes = [](int k) { return "new bytes of " + std::to_string(k); };
  for (int k = 1; k < kFiles; k += 2) WriteFile(path(k), "old");
  std::vector<std::unique_ptr<PreparedSave>> prepared(kFiles);
  std::thread([&] {
    for (int k = 0; k < kFiles; ++k) {
      prepared[k] = disk->PrepareSave(path(k), bytes(k), /*name_now=*/true);
    }
  }).join();
  for (int k = 0; k < kFiles; ++k) {
    SCOPED_TRACE(k);
    if (k % 4 >= 2) {
      prepared[k].reset();  // never saved
      continue;
    }
    SysError error = 0;
    std::unique_ptr<SaveHandle> handle =
        disk->ExamineDestination(path(k), SaveAccess::Write, &error, prepared[k].get());
    ASSERT_TRUE(handle);
    ASSERT_TRUE(disk->Save(*handle, bytes(k), &error));
  }
  prepared.clear();
  std::vector<std::string> expected;
  for (int k = 0; k < kFiles; ++k) {
    SCOPED_TRACE(k);
    const bool saved = k % 4 < 2, old = k % 2 == 1;
    if (saved || old) expected.push_back("f" + std::to_string(k));
    if (saved || old) {
      EXPECT_EQ(ReadFile(path(k)), saved ? bytes(k) : "old");
    }
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(dir.Names(), expected);
  disk.reset();
  EXPECT_EQ(OpenDescriptors(), open_before);  // none of the files is left open
}

TEST(NamedEarlyTest, AnEarlierSaveToAnotherNameOfTheFileGoesFirst) {
  // "b/x" and "a/x" are one name behind a link: the later save named its
  // file early, and the earlier one must find nothing there, as in order;
  // the later one then finds the earlier one's file.
  if (!PosixFileSystem()) GTEST_SKIP() << "no prepared saves here";
  TempDir dir;
  std::unique_ptr<Disk> disk = NewRealDisk();
  fs::create_directory(dir / "b");
  fs::create_directory_symlink("b", dir / "a");
  std::unique_ptr<PreparedSave> later = NameOnAnotherThread(*disk, dir / "b/x", "later");
  ASSERT_TRUE(later);
  SysError error = 0;
  std::unique_ptr<SaveHandle> earlier =
      disk->ExamineDestination(dir / "a/x", SaveAccess::Write, &error);
  ASSERT_TRUE(earlier);
  EXPECT_EQ(earlier->existing(), nullptr);
  ASSERT_TRUE(disk->Save(*earlier, "earlier", &error));
  EXPECT_EQ(ReadFile(dir / "b/x"), "earlier");

  std::unique_ptr<SaveHandle> handle =
      disk->ExamineDestination(dir / "b/x", SaveAccess::Write, &error, later.get());
  ASSERT_TRUE(handle);
  ASSERT_TRUE(handle->existing());  // what the earlier save wrote, for the caller to refuse
  handle.reset();
  later.reset();
  EXPECT_EQ(ReadFile(dir / "b/x"), "earlier");
  EXPECT_EQ(fs::directory_iterator(dir / "b")->path().filename(), "x");
}

TEST(NamedEarlyTest, ANameTakenEarlyAfterTheEarlierSaveLookedIsGivenBack) {
  // The earlier save found nothing at "x"; a later one to the same name
  // was named early before the earlier one linked in its file.
  if (!PosixFileSystem()) GTEST_SKIP() << "no prepared saves here";
  TempDir dir;
  std::unique_ptr<Disk> disk = NewRealDisk();
  SysError error = 0;
  std::unique_ptr<SaveHandle> earlier =
      disk->ExamineDestination(dir / "x", SaveAccess::Write, &error);
  ASSERT_TRUE(earlier);
  ASSERT_EQ(earlier->existing(), nullptr);
  std::unique_ptr<PreparedSave> later = NameOnAnotherThread(*disk, dir / "x", "later");
  ASSERT_TRUE(later);
  ASSERT_TRUE(disk->Save(*earlier, "earlier", &error));
  EXPECT_EQ(ReadFile(dir / "x"), "earlier");

  std::unique_ptr<SaveHandle> handle =
      disk->ExamineDestination(dir / "x", SaveAccess::Write, &error, later.get());
  ASSERT_TRUE(handle);
  EXPECT_TRUE(handle->existing());  // the earlier one's, for the caller to refuse
  handle.reset();
  later.reset();
  EXPECT_EQ(ReadFile(dir / "x"), "earlier");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"x"});
}

}  // namespace
}  // namespace strforge
