// The table object: its one exception, its hooks, and how its operations
// meet a disk that reads short or holds a huge file.
#include "tbl/tbl_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "test_files.h"
#include "test_memory_disk.h"

namespace strforge {
namespace {

using namespace std::string_literals;

std::string Word(unsigned value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// A disk of one file at every path: `contents` followed by zeros up to
// `size`. Reads can be made to come back short, and the bytes asked for
// are counted.
class OneFileDisk : public Disk {
 public:
  std::string contents;
  uint64_t size = 0;
  uint64_t read_limit = std::numeric_limits<uint64_t>::max();  // over all reads
  uint64_t requested = 0;

  bool FileExists(const std::string&) override { return true; }
  bool DirectoryExists(const std::string&) override { return false; }
  bool MakeDirectory(const std::string&, SysError*) override { return false; }
  std::string CurrentDirectory() override { return std::string(); }
  bool ListDirectory(const std::string&, std::vector<DirEntry>*, SysError*) override {
    return false;
  }
  bool DirectoryIdentity(const std::string&, FileId*) override { return false; }
  std::string ErrorText(SysError) override { return "error"; }
  bool SaveNamed(const std::string&, std::string_view, SaveAccess, SysError*) override {
    return false;
  }

  std::unique_ptr<InputFile> OpenForRead(const std::string&, SysError*) override {
    return std::make_unique<File>(this);
  }

 private:
  class File : public InputFile {
   public:
    explicit File(OneFileDisk* disk) : disk_(disk) {}
    uint64_t Size() override { return disk_->size; }
    size_t Read(void* buffer, size_t count, SysError*) override {
      disk_->requested += count;
      uint64_t n = std::min<uint64_t>({count, disk_->size - position_, disk_->read_limit});
      disk_->read_limit -= n;
      char* out = static_cast<char*>(buffer);
      for (uint64_t i = 0; i < n; ++i, ++position_) {
        out[i] = position_ < disk_->contents.size() ? disk_->contents[position_] : '\0';
      }
      return static_cast<size_t>(n);
    }

   private:
    OneFileDisk* disk_;
    uint64_t position_ = 0;
  };
};

TEST(TblFileTest, StartsEmptyWithItsExceptionReady) {
  TTblFile table;
  EXPECT_TRUE(table.Items.empty());
  EXPECT_TRUE(table.Offsets.empty());
  for (const TTblHook* hook :
       {&table.OnLoadTbl, &table.OnSaveTxt, &table.OnSaveTbl, &table.OnLoadTxt}) {
    EXPECT_FALSE(hook->Assigned());
  }
  const Exception& e = table.TableException();
  EXPECT_EQ(e.Category, 34);
  EXPECT_EQ(e.ErrorCode, 0u);
  EXPECT_EQ(e.Message, "Vexmoor TBL file exception");
  EXPECT_STREQ(e.what(), "Vexmoor TBL file exception");
}

TEST(TblFileTest, EveryFailureRaisesTheOneExceptionWithTheLatestCode) {
  MemoryDisk disk(PosixPaths());
  disk.AddDirectory("d");
  disk.AddFile("d/locked.tbl", Word(1) + Word(4) + "x");
  disk.FaultsAt("d/locked.tbl").open = 13;
  TTblFile table(disk);
  std::vector<const void*> raised;
  auto expect_raise = [&](uint32_t code, auto operation) {
    try {
      operation();
      ADD_FAILURE() << "no exception for code " << code;
    } catch (const Exception& e) {
      raised.push_back(&e);
      EXPECT_EQ(e.ErrorCode, code);
      EXPECT_EQ(e.Category, 34);
      EXPECT_EQ(e.Message, "Vexmoor TBL file exception");
    }
  };
  expect_raise(1, [&] { table.LoadTbl("d/missing.tbl"); });
  expect_raise(7, [&] { table.SaveTbl("d/empty.tbl"); });
  table.Items = {"a"};
  expect_raise(8, [&] { table.SaveTxt("no-dir/a.txt"); });
  expect_raise(5, [&] { table.LoadTbl("d/locked.tbl"); });
  ASSERT_EQ(raised.size(), 4u);
  for (const void* address : raised) EXPECT_EQ(address, &table.TableException());
  EXPECT_EQ(table.TableException().ErrorCode, 5u);

  // Caught as what it is underneath, it is still the same object.
  try {
    table.LoadTxt("d/missing.txt");
  } catch (const std::exception& e) {
    EXPECT_EQ(static_cast<const void*>(&e),
              static_cast<const void*>(&table.TableException()));
  }
  EXPECT_EQ(table.TableException().ErrorCode, 1u);
}

TEST(TblFileTest, ExceptionOutlivesItsTable) {
  TempDir dir;
  // Caught above the scope of the table, which unwinding destroyed.
  bool caught = false;
  try {
    TTblFile table;
    table.LoadTbl(dir / "missing.tbl");
  } catch (const Exception& e) {
    caught = true;
    EXPECT_EQ(e.ErrorCode, 1u);
    EXPECT_EQ(e.Category, 34);
    EXPECT_EQ(e.Message, "Vexmoor TBL file exception");
  }
  EXPECT_TRUE(caught);

  // Kept and raised again after the table is gone.
  std::exception_ptr kept;
  {
    TTblFile table;
    try {
      table.SaveTbl(dir / "empty.tbl");
    } catch (...) {
      kept = std::current_exception();
    }
  }
  ASSERT_TRUE(kept);
  try {
    std::rethrow_exception(kept);
  } catch (const Exception& e) {
    EXPECT_EQ(e.ErrorCode, 7u);
    EXPECT_STREQ(e.what(), "Vexmoor TBL file exception");
  }
}

// What a hook saw when it was called.
struct HookCall {
  void* context;
  TTblFile* table;
  uint32_t index;
  std::vector<std::string> items;
};

void Record(void* context, TTblFile& table, uint32_t index) {
  static_cast<std::vector<HookCall>*>(context)->push_back(
      {context, &table, index, table.Items});
}

class TblHookTest : public ::testing::Test {
 protected:
  // Assigns one hook; every call it gets lands in calls_.
  void Follow(TTblHook* hook) { *hook = {&Record, &calls_}; }

  // The hook was called once per entry, in order, each time with entry i
  // already in Items and the entries after it not yet replaced.
  void ExpectCallsAsEntriesArrive(const std::vector<std::string>& entries,
                                  const std::string& before) {
    ASSERT_EQ(calls_.size(), entries.size());
    for (uint32_t i = 0; i < calls_.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(calls_[i].context, &calls_);
      EXPECT_EQ(calls_[i].table, &table_);
      EXPECT_EQ(calls_[i].index, i);
      ASSERT_EQ(calls_[i].items.size(), entries.size());
      for (size_t j = 0; j < entries.size(); ++j) {
        EXPECT_EQ(calls_[i].items[j], j <= i ? entries[j] : before) << j;
      }
    }
  }

  TempDir dir_;
  TTblFile table_;
  std::vector<HookCall> calls_;
};

TEST_F(TblHookTest, LoadTblCallsItsHookAfterEachEntry) {
  WriteFile(dir_ / "a.tbl", Word(3) + Word(8) + Word(9) + Word(11) + "abcdef");
  Follow(&table_.OnLoadTbl);
  table_.Items = {"old", "old", "old", "old"};
  ASSERT_TRUE(table_.LoadTbl(dir_ / "a.tbl"));
  ExpectCallsAsEntriesArrive({"a", "bc", "def"}, "old");
}

TEST_F(TblHookTest, LoadTxtCallsItsHookAfterEachEntry) {
  WriteFile(dir_ / "a.txt", "a\r\n\r\n<67>");
  Follow(&table_.OnLoadTxt);
  table_.Items = {"old"};
  ASSERT_TRUE(table_.LoadTxt(dir_ / "a.txt"));
  // Items was resized first, so what comes after entry i is still empty.
  ExpectCallsAsEntriesArrive({"a", "", "C"}, "");
}

TEST_F(TblHookTest, SaveTxtCallsItsHookForEveryEntry) {
  Follow(&table_.OnSaveTxt);
  table_.Items = {"a", "", "c"};
  ASSERT_TRUE(table_.SaveTxt(dir_ / "a.txt"));
  ASSERT_EQ(calls_.size(), 3u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(calls_[i].index, i);

  // A save that cannot write reports no entry as handled.
  calls_.clear();
  EXPECT_THROW(table_.SaveTxt(dir_ / "no-dir/a.txt"), Exception);
  EXPECT_TRUE(calls_.empty());
}

TEST_F(TblHookTest, EachOperationCallsOnlyItsOwnHook) {
  std::vector<HookCall> load_tbl, save_txt, save_tbl, load_txt;
  table_.OnLoadTbl = {&Record, &load_tbl};
  table_.OnSaveTxt = {&Record, &save_txt};
  table_.OnSaveTbl = {&Record, &save_tbl};
  table_.OnLoadTxt = {&Record, &load_txt};
  auto sizes = [&] {
    return std::vector<size_t>{load_tbl.size(), save_txt.size(), save_tbl.size(),
                               load_txt.size()};
  };
  table_.Items = {"a", "b"};
  ASSERT_TRUE(table_.SaveTbl(dir_ / "a.tbl"));
  EXPECT_EQ(sizes(), (std::vector<size_t>{0, 0, 0, 0})) << "SaveTbl fires no hook";
  ASSERT_TRUE(table_.LoadTbl(dir_ / "a.tbl"));
  EXPECT_EQ(sizes(), (std::vector<size_t>{2, 0, 0, 0}));
  ASSERT_TRUE(table_.SaveTxt(dir_ / "a.txt"));
  EXPECT_EQ(sizes(), (std::vector<size_t>{2, 2, 0, 0}));
  ASSERT_TRUE(table_.LoadTxt(dir_ / "a.txt"));
  EXPECT_EQ(sizes(), (std::vector<size_t>{2, 2, 0, 2}));
}

TEST(TblFileDiskTest, LoadTxtOfAShortReadFails) {
  OneFileDisk disk;
  disk.contents = "a\r\nb";
  disk.size = 4;
  disk.read_limit = 2;
  TTblFile table(disk);
  table.Items = {"keep"};
  try {
    table.LoadTxt("a.txt");
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.ErrorCode, 1u);
  }
  EXPECT_EQ(table.Items, std::vector<std::string>{"keep"});
}

TEST(TblFileDiskTest, LoadTblOfAFileThatWillNotOpenOrReadFails) {
  // Two entries, "ab" and "c": the count, the offsets, then the entries.
  const std::string file = Word(2) + Word(6) + Word(8) + "abc";
  const uint64_t all = std::numeric_limits<uint64_t>::max();
  struct Case {
    const char* name;
    SysError open;
    uint64_t read_limit;  // bytes the reads give in all
    SysError read_error;  // what a read past them fails with; 0: the file ends
    TblStep step;
    bool table_kept;  // else resized to the count, as for a damaged offset
  };
  const Case cases[] = {
      {"open fails", 13, all, 0, TblStep::kLoadTblOpen, true},
      {"no count", 0, 0, 5, TblStep::kLoadTblReadCount, true},
      {"half a count", 0, 1, 0, TblStep::kLoadTblReadCount, true},
      {"offsets fail", 0, 4, 5, TblStep::kLoadTblReadOffsets, true},
      {"offsets cut short", 0, 5, 0, TblStep::kLoadTblReadOffsets, true},
      {"entries fail", 0, 6, 5, TblStep::kLoadTblReadEntries, false},
      {"entries cut short", 0, 8, 0, TblStep::kLoadTblReadEntries, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDisk disk(PosixPaths());
    disk.AddFile("/a.tbl", file);
    MemoryDisk::Faults& faults = disk.FaultsAt("/a.tbl");
    faults.open = c.open;
    faults.read_limit = c.read_limit;
    faults.read_error = c.read_error;
    TTblFile table(disk);
    table.Items = {"keep"};
    table.Offsets = {1};
    try {
      table.LoadTbl("/a.tbl");
      ADD_FAILURE() << "no exception";
    } catch (const TblException& e) {
      EXPECT_EQ(e.ErrorCode, 5u);
      EXPECT_EQ(e.Failure.step, c.step);
      EXPECT_EQ(e.Failure.sys_error, c.open ? c.open : c.read_error);
      EXPECT_EQ(e.Failure.file_size, c.open ? 0 : file.size());
      EXPECT_EQ(e.Failure.bytes_read, c.open ? 0 : c.read_limit);
    }
    if (c.table_kept) {
      EXPECT_EQ(table.Items, std::vector<std::string>{"keep"});
      EXPECT_EQ(table.Offsets, std::vector<uint16_t>{1});
    } else {
      EXPECT_EQ(table.Items.size(), 2u);
      EXPECT_EQ(table.Offsets, (std::vector<uint16_t>{6, 8}));
    }
  }
}

TEST(TblFileDiskTest, LoadTblNeedsOnlyTheBytesTheTableUses) {
  struct Case {
    const char* name;
    std::string file;
    uint64_t read_limit;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      // The entries end four bytes before the end of the file: a read that
      // stops there loses nothing.
      {"bytes past the entries", Word(2) + Word(10) + Word(12) + "abcdefghij", 12,
       {"ab", "cdef"}},
      // Entries that run past the size are filled by their own rule, not
      // read: what the size promised came back.
      {"entries past the size", Word(2) + Word(2) + Word(4) + "x", 7, {"xx", "\0\0\0"s}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDisk disk(PosixPaths());
    disk.AddFile("/a.tbl", c.file);
    disk.FaultsAt("/a.tbl").read_limit = c.read_limit;
    disk.FaultsAt("/a.tbl").read_error = 5;
    TTblFile table(disk);
    ASSERT_TRUE(table.LoadTbl("/a.tbl"));
    EXPECT_EQ(table.Items, c.items);
  }
}

TEST(TblFileDiskTest, LoadTblReadsEachPartOnceAndNothingPastTheSize) {
  // 40,000 entries: the offsets end past the first read, so the count,
  // the rest of the offsets and the entries take a read each. Offset i is
  // 100 + i: one byte each, so the fifth entry on lie past the end of the
  // file.
  const unsigned count = 40000;
  std::string contents = Word(count);
  for (unsigned i = 0; i < count; ++i) contents += Word(100 + i);
  contents += "tail";
  struct Case {
    const char* name;
    uint64_t read_limit;
    TblStep step;  // kRaised: it loads
  };
  const Case cases[] = {
      {"the count and the first offsets", 0, TblStep::kLoadTblReadCount},
      {"the offsets, after a first read that came back short", 1000,
       TblStep::kLoadTblReadOffsets},
      {"the rest of the offsets", 64 * 1024, TblStep::kLoadTblReadOffsets},
      {"the entries", 80002, TblStep::kLoadTblReadEntries},
      {"every byte", 80006, TblStep::kRaised},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneFileDisk disk;
    disk.contents = contents;
    disk.size = contents.size();
    disk.read_limit = c.read_limit;
    TTblFile table(disk);
    TblStep step = TblStep::kRaised;
    try {
      table.LoadTbl("a.tbl");
      EXPECT_EQ(table.Items[3], "l");
      EXPECT_EQ(table.Items[4], "\0"s);
    } catch (const TblException& e) {
      step = e.Failure.step;
      EXPECT_EQ(e.Failure.bytes_read, c.read_limit);
    }
    EXPECT_EQ(step, c.step);
    // A short read is not asked again, and nothing past the size is.
    EXPECT_LE(disk.requested, contents.size());
  }
}

TEST(TblFileDiskTest, LoadTblAsksOnlyForWhatTheOffsetsAddress) {
  // The most a table can address: the full offset table, an entry of
  // 65,535 bytes before the last, and a last one of 65,535 bytes.
  const unsigned count = 32766;
  std::string header = Word(count);
  for (unsigned i = 0; i + 1 < count; ++i) header += Word(2 * i);
  header += Word(65535);
  struct Case {
    const char* name;
    std::string contents;
    uint64_t size;
    size_t last_length;
  };
  const Case cases[] = {
      {"small table", Word(2) + Word(6) + Word(8) + "abc", uint64_t{1} << 30, 65528},
      {"largest table", header, (uint64_t{1} << 30) + 65534, 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneFileDisk disk;
    disk.contents = c.contents;
    disk.size = c.size;
    TTblFile table(disk);
    ASSERT_TRUE(table.LoadTbl("big.tbl"));
    EXPECT_EQ(table.Items.back().size(), c.last_length);
    EXPECT_LT(disk.requested, 300u * 1024);
  }
}

}  // namespace
}  // namespace strforge
