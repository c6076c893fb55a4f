// The real file services, and the two saves on top of them: a save
// replaces its destination whole or not at all, and leaves nothing behind.
#include "fsutil/disk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tbl/tbl_file.h"
#include "test_files.h"
#include "test_posix_calls.h"

namespace strforge {
namespace {

namespace fs = std::filesystem;

TEST(RealDiskTest, FileExistsOnlyForThingsThatAreNotDirectories) {
  TempDir dir;
  WriteFile(dir / "file", "x");
  fs::create_directory(dir / "folder");
  Disk& disk = RealDisk();
  EXPECT_TRUE(disk.FileExists(dir / "file"));
  EXPECT_FALSE(disk.FileExists(dir / "folder"));
  EXPECT_FALSE(disk.FileExists(dir / "missing"));
  EXPECT_FALSE(disk.FileExists(dir / "file/below"));
  EXPECT_FALSE(disk.FileExists(""));

  // Every answer is the disk's at the time of the question, asked in a row
  // or not, whoever changed the disk in between.
  const std::string later = dir / "later";
  EXPECT_FALSE(disk.FileExists(later));
  WriteFile(later, "x");
  EXPECT_TRUE(disk.FileExists(later));
  fs::remove(later);
  EXPECT_FALSE(disk.FileExists(later));
  fs::create_directory(later);
  EXPECT_FALSE(disk.FileExists(later));
}

TEST(RealDiskTest, OpenForReadGivesTheFileOrTheReason) {
  TempDir dir;
  const std::string bytes = std::string("a\0b\r\n", 5) + std::string(70000, 'q');
  WriteFile(dir / "file", bytes);
  fs::create_directory(dir / "folder");
  Disk& disk = RealDisk();

  SysError error = 0;
  std::unique_ptr<InputFile> file = disk.OpenForRead(dir / "file", &error);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Size(), bytes.size());
  std::string back(bytes.size() + 10, '\0');
  EXPECT_EQ(file->Read(back.data(), back.size(), &error), bytes.size());
  back.resize(bytes.size());
  EXPECT_EQ(back, bytes);
  EXPECT_EQ(file->Read(back.data(), 1, &error), 0u);
  EXPECT_EQ(error, 0) << "the end of a file is no failure";

  for (const std::string& path : {dir / "missing", dir / "folder", std::string()}) {
    SCOPED_TRACE(path);
    error = 0;
    EXPECT_FALSE(disk.OpenForRead(path, &error));
    EXPECT_NE(error, 0);
  }
}

#ifdef STRFORGE_POSIX_CALLS
TEST(RealDiskTest, AReadThatFailsGivesItsReason) {
  // The process's own memory, read at address 0, is a file whose read
  // fails: no file system needs to be broken for it.
  SysError error = 0;
  std::unique_ptr<InputFile> file = RealDisk().OpenForRead("/proc/self/mem", &error);
  if (!file) GTEST_SKIP() << "no /proc/self/mem here";
  char byte = 0;
  EXPECT_EQ(file->Read(&byte, 1, &error), 0u);
  EXPECT_EQ(error, EIO);
}
#endif

// What a batch relies on to use a file read early: the stamp of a plain
// regular file, which changes when it is written in place, and whether a
// save has since gone over it.
TEST(RealDiskTest, StampsRegularFilesAndTellsWhichOnesASaveWentOver) {
  TempDir dir;
  WriteFile(dir / "a", "a");
  WriteFile(dir / "b", "b");
  fs::create_directory(dir / "folder");
  Disk& disk = RealDisk();

  FileStamp a, again, b;
  ASSERT_TRUE(disk.RegularFileStamp(dir / "a", &a));
  ASSERT_TRUE(disk.RegularFileStamp(dir / "a", &again));
  ASSERT_TRUE(disk.RegularFileStamp(dir / "b", &b));
  EXPECT_EQ(a, again);
  EXPECT_NE(a.id, b.id);
  EXPECT_EQ(a.size, 1u);
  FileId id;
  ASSERT_TRUE(disk.FileIdentity(dir / "a", &id));
  EXPECT_EQ(id, a.id);
  // An open file's stamp is its path's.
  SysError open_error = 0;
  std::unique_ptr<InputFile> file = disk.OpenForRead(dir / "a", &open_error);
  ASSERT_TRUE(file);
  FileStamp opened;
  ASSERT_TRUE(file->Stamp(&opened));
  EXPECT_EQ(opened, a);
  file.reset();
  FileStamp none;
  for (const std::string& path : {dir / "folder", dir / "missing", std::string()}) {
    EXPECT_FALSE(disk.RegularFileStamp(path, &none)) << path;
  }
  std::error_code error;
  fs::create_symlink("a", dir / "link", error);
  if (!error) {
    EXPECT_FALSE(disk.RegularFileStamp(dir / "link", &none));
    ASSERT_TRUE(disk.FileIdentity(dir / "link", &id));
    EXPECT_EQ(id, a.id);  // what the link leads to
  }

  // Written in place to the same length, as `cp` does, the file keeps its
  // identity and gets a new stamp, once the clock has moved.
  const FileStamp before = a;
  for (int tries = 0; tries < 100 && a == before; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::ofstream(dir / "a", std::ios::binary | std::ios::in | std::ios::out) << "z";
    ASSERT_TRUE(disk.RegularFileStamp(dir / "a", &a));
  }
  EXPECT_EQ(a.id, before.id);
  EXPECT_EQ(a.size, before.size);
  EXPECT_NE(a.modified, before.modified);

  // Whether other files were saved over cannot be asked here: identities
  // freed by the saves of earlier tests in this process come back.
  SysError reason = 0;
  ASSERT_TRUE(disk.ReplaceFile(dir / "a", "new", SaveAccess::Write, &reason));
  EXPECT_TRUE(disk.SavedOver(a.id));
  FileStamp replaced;
  ASSERT_TRUE(disk.RegularFileStamp(dir / "a", &replaced));
  EXPECT_NE(replaced.id, a.id);
}

// The two saves, which differ in their failure code and their bytes.
struct SaveKind {
  const char* name;
  bool (TTblFile::*save)(const std::string&);
  uint32_t failure;
  std::string bytes;  // of the entries "ab" and "c"
};

void PrintTo(const SaveKind& kind, std::ostream* out) { *out << kind.name; }

const SaveKind kSaves[] = {
    {"SaveTxt", &TTblFile::SaveTxt, 8, "ab\r\nc"},
    {"SaveTbl", &TTblFile::SaveTbl, 6, std::string("\x02\x00\x06\x00\x08\x00" "abc", 9)},
};

class SaveTest : public ::testing::TestWithParam<SaveKind> {
 protected:
  // Saves the entries "ab" and "c"; the failure code, or 0.
  uint32_t Save(const std::string& path) {
    TTblFile table;
    table.Items = {"ab", "c"};
    try {
      EXPECT_TRUE((table.*GetParam().save)(path));
    } catch (const Exception& e) {
      return e.ErrorCode;
    }
    return 0;
  }

  const std::string& Bytes() const { return GetParam().bytes; }
  uint32_t Failure() const { return GetParam().failure; }
  void ExpectFifoWrittenInPlace();

  TempDir dir_;
  const std::string dest_ = dir_ / "dest";
};

TEST_P(SaveTest, CreatesOrReplacesTheWholeFile) {
  EXPECT_EQ(Save(dest_), 0u);
  EXPECT_EQ(ReadFile(dest_), Bytes());
  WriteFile(dest_, std::string(1000, 'z'));
  EXPECT_EQ(Save(dest_), 0u);
  EXPECT_EQ(ReadFile(dest_), Bytes());
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{"dest"});
}

TEST_P(SaveTest, FailsIntoAMissingDirectory) {
  EXPECT_EQ(Save(dir_ / "no-dir/dest"), Failure());
  EXPECT_TRUE(dir_.Names().empty());
}

TEST_P(SaveTest, LeavesADirectoryInTheWayAlone) {
  fs::create_directory(dest_);
  WriteFile(dir_ / "dest/inside", "kept");
  EXPECT_EQ(Save(dest_), Failure());
  EXPECT_TRUE(fs::is_directory(dest_));
  EXPECT_EQ(ReadFile(dir_ / "dest/inside"), "kept");
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{"dest"});
}

TEST_P(SaveTest, LeavesAReadOnlyFileAlone) {
  AsUnprivilegedUser(dir_.path(), [&] {
    WriteFile(dest_, "old bytes");
    if (!MakeReadOnly(dest_)) GTEST_SKIP() << "read-only files stay writable for this user";
    EXPECT_EQ(Save(dest_), Failure());
    EXPECT_EQ(ReadFile(dest_), "old bytes");
    EXPECT_EQ(dir_.Names(), std::vector<std::string>{"dest"});
  });
}

TEST_P(SaveTest, KeepsThePermissionsOfTheFileItReplaces) {
  if (!PosixFileSystem()) GTEST_SKIP() << "no permission bits here";
  WriteFile(dest_, "old");
  const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(dest_, mode);
  EXPECT_EQ(Save(dest_), 0u);
  EXPECT_EQ(fs::status(dest_).permissions(), mode);

  // A new file gets what any new file gets here.
  WriteFile(dir_ / "plain", "");
  EXPECT_EQ(Save(dir_ / "new"), 0u);
  EXPECT_EQ(fs::status(dir_ / "new").permissions(), fs::status(dir_ / "plain").permissions());
}

TEST_P(SaveTest, ReplacesTheTargetOfASymlink) {
  if (!PosixFileSystem()) GTEST_SKIP() << "no symlinks here";
  fs::create_directory(dir_ / "real");
  WriteFile(dir_ / "real/target", "old");
  fs::create_symlink("real/target", dest_);
  fs::create_symlink("dest", dir_ / "chain");
  fs::create_symlink("real/later", dir_ / "dangling");

  for (const char* link : {"dest", "chain", "dangling"}) {
    SCOPED_TRACE(link);
    EXPECT_EQ(Save(dir_ / link), 0u);
    EXPECT_TRUE(fs::is_symlink(dir_ / link));
    EXPECT_EQ(ReadFile(dir_ / link), Bytes());
  }
  EXPECT_EQ(ReadFile(dir_ / "real/target"), Bytes());
  EXPECT_EQ(ReadFile(dir_ / "real/later"), Bytes());
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"chain", "dangling", "dest", "real"}));
  EXPECT_TRUE(fs::is_regular_file(dir_ / "real/later"));
}

TEST_P(SaveTest, RefusesALinkThatLoops) {
  if (!PosixFileSystem()) GTEST_SKIP() << "no symlinks here";
  fs::create_symlink("loop", dir_ / "loop");
  EXPECT_EQ(Save(dir_ / "loop"), Failure());
  EXPECT_TRUE(fs::is_symlink(dir_ / "loop"));
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{"loop"});
}

// A file with other names (hard links, as a mod manager deploys its files
// into a game's folder) is overwritten in place, so that every name sees
// the new bytes: it stays the one file, with all its names, cut to the new
// length or grown to it.
TEST_P(SaveTest, OverwritesAFileWithOtherNamesInPlace) {
  const std::string other = dir_ / "other";
  for (const std::string& old : {std::string(1000, 'z'), std::string("o")}) {
    SCOPED_TRACE(old.size());
    WriteFile(dest_, old);
    std::error_code error;
    fs::create_hard_link(dest_, other, error);
    if (error) GTEST_SKIP() << "no hard links here: " << error.message();
    FileId before, after;
    ASSERT_TRUE(RealDisk().FileIdentity(dest_, &before));
    EXPECT_EQ(Save(dest_), 0u);
    EXPECT_EQ(ReadFile(other), Bytes());
    EXPECT_EQ(ReadFile(dest_), Bytes());
    // Both names still lead to the file (the C library on Windows counts
    // no links).
    for (const std::string& name : {dest_, other}) {
      ASSERT_TRUE(RealDisk().FileIdentity(name, &after));
      EXPECT_EQ(after, before);
    }
    EXPECT_TRUE(RealDisk().SavedOver(before));
    EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"dest", "other"}));
    fs::remove(other);
  }
}

// Written over in place, a file of any length ends with the new bytes
// alone, under every name; room for them is had first, over the whole new
// length, even where that is no longer than the file.
TEST(OverwriteInPlaceTest, EndsWithTheNewBytesAtEveryLength) {
  TempDir dir;
  const std::string dest = dir / "dest", other = dir / "other", bytes = "new bytes";
  for (const size_t old : {bytes.size() + 5, bytes.size(), size_t{2}}) {
    for (const std::string& saved : {bytes, std::string()}) {
      SCOPED_TRACE(testing::Message() << old << " old bytes, " << saved.size() << " new");
      WriteFile(dest, std::string(old, 'o'));
      std::error_code error;
      fs::create_hard_link(dest, other, error);
      if (error) GTEST_SKIP() << "no hard links here: " << error.message();
      SysError reason = 0;
      EXPECT_TRUE(RealDisk().ReplaceFile(dest, saved, SaveAccess::ReadWrite, &reason))
          << reason;
      EXPECT_EQ(ReadFile(dest), saved);
      EXPECT_EQ(ReadFile(other), saved);
      fs::remove(other);
    }
  }
}

// The file the examination opened is the one written: a name given to
// another file meanwhile is left alone, and nothing is opened again by
// name.
TEST(OverwriteInPlaceTest, WritesThroughTheFileItExamined) {
  if (!PosixFileSystem()) GTEST_SKIP() << "an open file cannot be renamed over here";
  TempDir dir;
  const std::string dest = dir / "dest", other = dir / "other", swapped = dir / "swapped";
  WriteFile(dest, "old bytes");
  fs::create_hard_link(dest, other);
  WriteFile(swapped, "not to be written");
  SysError error = 0;
  std::unique_ptr<SaveHandle> handle =
      RealDisk().ExamineDestination(dest, SaveAccess::Write, &error);
  ASSERT_TRUE(handle) << error;
  ASSERT_TRUE(handle->existing());
  fs::rename(swapped, dest);
  EXPECT_TRUE(RealDisk().Save(*handle, "new bytes", &error)) << error;
  EXPECT_EQ(ReadFile(other), "new bytes");
  EXPECT_EQ(ReadFile(dest), "not to be written");
}

#ifdef STRFORGE_POSIX_CALLS
// A file replaced keeps its group where the saver may give that group but
// not the owner: a file shared by a group stays shared.
TEST(ReplaceTest, KeepsTheGroupWhereTheOwnerCannotBeKept) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to make a file of another owner";
  TempDir dir;
  const gid_t shared = 4242;
  const std::string dest = dir / "shared.txt";
  AsUnprivilegedUser(
      dir.path(),
      [&] {
        SysError error = 0;
        ASSERT_TRUE(RealDisk().ReplaceFile(dest, "new", SaveAccess::Write, &error)) << error;
        struct stat st;
        ASSERT_EQ(stat(dest.c_str(), &st), 0);
        EXPECT_EQ(st.st_gid, shared);
        EXPECT_EQ(st.st_mode & 07777, 0664u);
        EXPECT_EQ(ReadFile(dest), "new");
      },
      [&] {
        WriteFile(dest, "old");
        if (chown(dest.c_str(), 0, shared) != 0 || chmod(dest.c_str(), 0664) != 0) _exit(3);
      },
      shared);
}
#endif

TEST_P(SaveTest, WritesNulInPlace) {
  if (PosixFileSystem()) GTEST_SKIP() << "no NUL device here";
  EXPECT_EQ(Save("NUL"), 0u);
}

TEST_P(SaveTest, WritesInPlaceWhereItMayNotCreateFiles) {
  if (!PosixFileSystem()) GTEST_SKIP() << "no directory permissions here";
  AsUnprivilegedUser(dir_.path(), [&] {
    fs::create_directory(dir_ / "locked");
    const std::string dest = dir_ / "locked/dest";
    WriteFile(dest, std::string(1000, 'z'));
    fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    if (std::ofstream(dir_ / "locked/probe").is_open()) {
      GTEST_SKIP() << "directory permissions do not hold for this user";
    }
    FileStamp before, after;
    ASSERT_TRUE(RealDisk().RegularFileStamp(dest, &before));
    EXPECT_EQ(Save(dest), 0u);
    EXPECT_EQ(ReadFile(dest), Bytes());
    EXPECT_EQ(fs::file_size(dest), Bytes().size());
    // The same file, with other bytes: a save went over it.
    ASSERT_TRUE(RealDisk().RegularFileStamp(dest, &after));
    EXPECT_EQ(after.id, before.id);
    EXPECT_TRUE(RealDisk().SavedOver(before.id));
  });
}

#ifdef STRFORGE_POSIX_CALLS
// A save to a FIFO must write into it and leave it a FIFO. The device
// tests check this first: a save that replaced such a destination would
// replace the system's own /dev/null as well.
void SaveTest::ExpectFifoWrittenInPlace() {
  const std::string fifo = dir_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(Save(fifo), 0u);
  std::string got(100, '\0');
  const ssize_t n = read(reader, got.data(), got.size());
  close(reader);
  ASSERT_TRUE(fs::is_fifo(fifo));
  ASSERT_GE(n, 0);
  EXPECT_EQ(got.substr(0, static_cast<size_t>(n)), Bytes());
  fs::remove(fifo);
}

TEST_P(SaveTest, WritesADeviceInPlace) {
  ASSERT_NO_FATAL_FAILURE(ExpectFifoWrittenInPlace());
  ASSERT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(Save("/dev/null"), 0u);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_P(SaveTest, FailsWhenTheDeviceIsFull) {
  if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ASSERT_NO_FATAL_FAILURE(ExpectFifoWrittenInPlace());
  EXPECT_EQ(Save("/dev/full"), Failure());
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// A FIFO takes the bytes as fast as its reader reads them: a save of more
// than the pipe holds waits for a reader that comes late, and does not
// fail when the pipe is full.
TEST_P(SaveTest, WaitsForTheReaderOfAFifo) {
  TTblFile table;
  table.Items = {std::string(60000, 'x'), std::string(60000, 'y')};
  (table.*GetParam().save)(dir_ / "plain");
  const std::string fifo = dir_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::atomic<bool> saved{false};
  std::string got;
  std::thread drain([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) & ~O_NONBLOCK);
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(reader, buffer, sizeof buffer);
      if (n > 0) {
        got.append(buffer, static_cast<size_t>(n));
      } else if (saved) {
        break;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // no writer yet
      }
    }
  });
  const uint32_t code = CodeOf([&] { (table.*GetParam().save)(fifo); });
  saved = true;
  drain.join();
  close(reader);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(got, ReadFile(dir_ / "plain"));
}

// A write that fails half-way leaves the old file, or no file, as it was;
// a file with a second name has both names old.
TEST_P(SaveTest, KeepsWhatWasThereWhenAWriteFails) {
  enum Existing { kNone, kOldFile, kLinkedFile };
  for (Existing existing : {kNone, kOldFile, kLinkedFile}) {
    SCOPED_TRACE(existing == kNone ? "a new file" : existing == kOldFile ? "over an old file"
                                                                         : "over a linked file");
    if (existing != kNone) WriteFile(dest_, "old bytes");
    if (existing == kLinkedFile) fs::create_hard_link(dest_, dir_ / "other");
    TTblFile table;
    table.Items = {std::string(5000, 'x'), "y"};
    uint32_t code = 0;
    {
      FileSizeLimit limit(1000);
      code = CodeOf([&] { (table.*GetParam().save)(dest_); });
    }
    EXPECT_EQ(code, Failure());
    if (existing == kLinkedFile) {
      EXPECT_EQ(ReadFile(dest_), "old bytes");
      EXPECT_EQ(ReadFile(dir_ / "other"), "old bytes");
      EXPECT_EQ(fs::hard_link_count(dest_), 2u);
      EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"dest", "other"}));
    } else if (existing == kOldFile) {
      EXPECT_EQ(ReadFile(dest_), "old bytes");
      EXPECT_EQ(dir_.Names(), std::vector<std::string>{"dest"});
    } else {
      EXPECT_TRUE(dir_.Names().empty());
    }
  }
}

// Sets the disk's hook for a test, and takes it away again.
class BeforeWriteThrough {
 public:
  explicit BeforeWriteThrough(std::function<void(int, std::string_view)> hook) {
    RealDisk().SetBeforeWriteThrough(std::move(hook));
  }
  ~BeforeWriteThrough() { RealDisk().SetBeforeWriteThrough(nullptr); }
  BeforeWriteThrough(const BeforeWriteThrough&) = delete;
  BeforeWriteThrough& operator=(const BeforeWriteThrough&) = delete;
};

// A name that leads to one of the process's descriptors (/dev/stdout and
// its kin, or a link to one) is written through that descriptor, after
// the hook, at its position, or at the end where it appends: the file
// behind it is neither replaced nor cut, and the descriptor stays open.
// Write access is all it needs, even for a .tbl.
TEST_P(SaveTest, WritesThroughTheProcesssOwnDescriptors) {
  const std::string old = "0123456789abcdefghij";
  struct Opened {
    const char* name;
    int flags;
    std::string expected;
  };
  const Opened opened[] = {
      {"appending", O_WRONLY | O_APPEND, old + Bytes()},
      {"at byte 4", O_RDWR, old.substr(0, 4) + Bytes() + old.substr(4 + Bytes().size())},
  };
  for (const Opened& o : opened) {
    for (const char* form : {"/proc/self/fd/%d", "/dev/fd/%d", "link to /dev/fd/%d"}) {
      SCOPED_TRACE(std::string(o.name) + ", " + form);
      WriteFile(dest_, old);
      const int fd = open(dest_.c_str(), o.flags | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(lseek(fd, 4, SEEK_SET), 4);
      char name[64];
      std::snprintf(name, sizeof name, form[0] == '/' ? form : "/dev/fd/%d", fd);
      std::string path = name;
      if (form[0] != '/') {
        fs::create_symlink(path, dir_ / "link");
        path = dir_ / "link";
      }
      FileId before, after;
      ASSERT_TRUE(RealDisk().FileIdentity(dest_, &before));
      int hooks = 0;
      {
        BeforeWriteThrough hook([&](int descriptor, std::string_view bytes) {
          ++hooks;
          EXPECT_EQ(descriptor, fd);
          EXPECT_EQ(bytes, Bytes());
        });
        EXPECT_EQ(Save(path), 0u);
      }
      EXPECT_EQ(hooks, 1);
      EXPECT_EQ(ReadFile(dest_), o.expected);
      ASSERT_TRUE(RealDisk().FileIdentity(dest_, &after));
      EXPECT_EQ(after, before);
      EXPECT_EQ(lseek(fd, 0, SEEK_CUR), static_cast<off_t>(o.flags & O_APPEND ? old.size() : 4) +
                                            static_cast<off_t>(Bytes().size()))
          << "not closed, and moved on by the bytes";
      close(fd);
      fs::remove(dir_ / "link");
    }
  }
}

// One open for reading only cannot take the bytes: refused, untouched,
// with the hook not called.
TEST_P(SaveTest, RefusesADescriptorNotOpenForWriting) {
  WriteFile(dest_, "old bytes");
  const int fd = open(dest_.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  int hooks = 0;
  BeforeWriteThrough hook([&](int, std::string_view) { ++hooks; });
  EXPECT_EQ(Save("/dev/fd/" + std::to_string(fd)), Failure());
  close(fd);
  EXPECT_EQ(hooks, 0);
  EXPECT_EQ(ReadFile(dest_), "old bytes");
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{"dest"});
}
#endif

INSTANTIATE_TEST_SUITE_P(BothSaves, SaveTest, ::testing::ValuesIn(kSaves),
                         [](const ::testing::TestParamInfo<SaveKind>& param) {
                           return std::string(param.param.name);
                         });

// Saves prepared early: bytes written, from another thread, into a file
// that has no name until its save. Windows prepares none, and the
// same saves come out.

// What a directory holds, below it: each name with its kind, its
// permissions and its bytes or the target of its link.
std::map<std::string, std::string> Tree(const TempDir& dir) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    const std::string rel = fs::relative(entry.path(), dir.path()).generic_string();
    const fs::file_status st = fs::symlink_status(entry.path());
    std::string& what = tree[rel];
    what = std::to_string(static_cast<int>(st.permissions())) + " ";
    if (fs::is_symlink(st)) {
      what += "link to " + fs::read_symlink(entry.path()).generic_string();
    } else if (fs::is_directory(st)) {
      what += "directory";
    } else {
      what += "file " + ReadFile(entry.path().string());
    }
  }
  return tree;
}

// How many descriptors the process has open, where the system tells; 0
// where it does not, and on Windows.
size_t OpenDescriptors() {
  if (!PosixFileSystem()) return 0;
  std::error_code error;
  size_t count = 0;
  for (fs::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
       it.increment(error)) {
    ++count;
  }
  return count;
}

std::unique_ptr<PreparedSave> PrepareOnAnotherThread(Disk& disk, const std::string& path,
                                                     std::string_view bytes) {
  std::unique_ptr<PreparedSave> prepared;
  std::thread([&] { prepared = disk.PrepareSave(path, bytes); }).join();
  return prepared;
}

TEST(PreparedSaveTest, IsNamedByItsSaveAndNotBefore) {
  TempDir dir;
  std::unique_ptr<Disk> disk = NewRealDisk();
  const std::string path = dir / "new", bytes(70000, 'p');
  std::unique_ptr<PreparedSave> prepared = PrepareOnAnotherThread(*disk, path, bytes);
  EXPECT_EQ(prepared != nullptr, PosixFileSystem());
  EXPECT_TRUE(dir.Names().empty());
  SysError error = 0;
  {
#ifdef STRFORGE_POSIX_CALLS
    FileSizeLimit limit(1000);  // the save writes none of the bytes again
#endif
    EXPECT_TRUE(disk->ReplaceFile(path, bytes, SaveAccess::Write, &error, prepared.get()));
  }
  prepared.reset();
  EXPECT_EQ(ReadFile(path), bytes);
  WriteFile(dir / "plain", "");
  EXPECT_EQ(fs::status(path).permissions(), fs::status(dir / "plain").permissions());
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"new", "plain"}));
}

TEST(PreparedSaveTest, WhatCameMeanwhileIsSavedAsIfNothingWasPrepared) {
  struct Meanwhile {
    const char* name;
    bool posix_only;
    void (*make)(const TempDir& dir);  // in sub/, where the save goes to sub/dest
  };
  const Meanwhile cases[] = {
      {"nothing", false, [](const TempDir&) {}},
      {"a file", false,
       [](const TempDir& dir) {
         WriteFile(dir / "sub/dest", "an old file");
         fs::permissions(dir / "sub/dest", fs::perms::owner_read | fs::perms::owner_write);
       }},
      {"a directory", false,
       [](const TempDir& dir) {
         fs::create_directory(dir / "sub/dest");
         WriteFile(dir / "sub/dest/inside", "kept");
       }},
      {"a link to nothing", true,
       [](const TempDir& dir) {
         fs::create_directory(dir / "sub/real");
         fs::create_symlink("real/later", dir / "sub/dest");
       }},
      {"a link to a file", true,
       [](const TempDir& dir) {
         WriteFile(dir / "sub/target", "old");
         fs::create_symlink("target", dir / "sub/dest");
       }},
      {"no directory any more", false, [](const TempDir& dir) { fs::remove(dir / "sub"); }},
  };
  const std::string bytes = "the new bytes";
  for (const Meanwhile& meanwhile : cases) {
    if (meanwhile.posix_only && !PosixFileSystem()) continue;
    SCOPED_TRACE(meanwhile.name);
    struct Outcome {
      bool saved;
      SysError error = 0;
      std::map<std::string, std::string> tree;
    };
    auto save = [&](bool prepare) {
      TempDir dir;
      fs::create_directory(dir / "sub");
      const std::string path = dir / "sub/dest";
      std::unique_ptr<Disk> disk = NewRealDisk();
      const size_t open = OpenDescriptors();
      std::unique_ptr<PreparedSave> prepared;
      if (prepare) prepared = PrepareOnAnotherThread(*disk, path, bytes);
      meanwhile.make(dir);
      Outcome outcome;
      outcome.saved =
          disk->ReplaceFile(path, bytes, SaveAccess::Write, &outcome.error, prepared.get());
      prepared.reset();
      EXPECT_EQ(OpenDescriptors(), open) << "the prepared file is closed, whatever came";
      outcome.tree = Tree(dir);
      return outcome;
    };
    const Outcome in_order = save(false), prepared = save(true);
    EXPECT_EQ(prepared.saved, in_order.saved);
    EXPECT_EQ(prepared.error, in_order.error);
    EXPECT_EQ(prepared.tree, in_order.tree);
  }
}

TEST(PreparedSaveTest, IsForItsOwnSaveAndNewFilesOnly) {
  TempDir dir;
  std::unique_ptr<Disk> disk = NewRealDisk();
  const std::string path = dir / "a", before = "bytes one", after = "bytes two";
  std::unique_ptr<PreparedSave> prepared = disk->PrepareSave(path, before);
  SysError error = 0;
  // A save without its ticket, as when its source changed meanwhile,
  // writes its own bytes.
  ASSERT_TRUE(disk->ReplaceFile(path, after, SaveAccess::Write, &error));
  prepared.reset();
  EXPECT_EQ(ReadFile(path), after);

  // Nothing is prepared over a file, nor where the directory is missing
  // (which stops nothing); a prepared save that is dropped leaves no trace.
  EXPECT_FALSE(disk->PrepareSave(path, before));
  EXPECT_FALSE(disk->PrepareSave(dir / "missing/a", before));
  std::unique_ptr<PreparedSave> dropped = disk->PrepareSave(dir / "b", before);
  EXPECT_EQ(dropped != nullptr, PosixFileSystem());
  dropped.reset();
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"a"});
}

#ifdef STRFORGE_POSIX_CALLS
TEST(PreparedSaveTest, AFailedPreparedWriteStopsAllPreparing) {
  TempDir dir;
  std::unique_ptr<Disk> disk = NewRealDisk();
  const std::string small = "small", large(5000, 'l');
  std::unique_ptr<PreparedSave> first = disk->PrepareSave(dir / "first", small);
  ASSERT_TRUE(first);
  {
    FileSizeLimit limit(1000);
    EXPECT_FALSE(disk->PrepareSave(dir / "large", large));
  }
  EXPECT_FALSE(disk->PrepareSave(dir / "later", small));
  // The first one was discarded too: its save writes the bytes itself.
  SysError error = 0;
  {
    FileSizeLimit limit(1);
    EXPECT_FALSE(
        disk->ReplaceFile(dir / "first", small, SaveAccess::Write, &error, first.get()));
    EXPECT_EQ(error, EFBIG);
  }
  EXPECT_TRUE(disk->ReplaceFile(dir / "first", small, SaveAccess::Write, &error));
  EXPECT_EQ(ReadFile(dir / "first"), small);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"first"});
}
#endif

}  // namespace
}  // namespace strforge
