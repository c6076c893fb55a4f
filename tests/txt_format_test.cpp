// LoadTxt and SaveTxt against real files: the line rules, the written
// layout and the failures; on the in-memory disk, how far LoadTxt reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tbl/tbl_file.h"
#include "tbl/txt_format.h"
#include "test_files.h"
#include "test_memory_disk.h"

namespace strforge {
namespace {

using namespace std::string_literals;

class TxtFormatTest : public ::testing::Test {
 protected:
  TempDir dir_;
  const std::string path_ = dir_ / "strings.txt";
};

struct LineCase {
  std::string file;
  std::vector<std::string> items;
};

TEST_F(TxtFormatTest, LoadCutsLinesAtCrAndDecodesEach) {
  const LineCase cases[] = {
      {"a\r\nb", {"a", "b"}},
      // A final line break begins no further line.
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb\r", {"a", "b"}},
      {"a\r\n\r\n", {"a", ""}},
      {"\r\n", {""}},
      {"\r", {""}},
      {"\r\r", {"", ""}},
      // CR alone ends a line; only one LF right after it goes with it.
      {"a\r\rb", {"a", "", "b"}},
      {"a\r\n\nb", {"a", "\nb"}},
      {"x\r\n\r", {"x", ""}},
      // LF is an ordinary byte where any CR ends a line...
      {"a\nb\r\nc", {"a\nb", "c"}},
      {"a\nb\nc\r", {"a\nb\nc"}},
      // ... and ends lines in a text without a single CR, as CR does.
      {"a\nb\nc", {"a", "b", "c"}},
      {"a\nb\n", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"\n", {""}},
      {"a\0x\nb"s, {"a", "b"}},
      {"a\n\0b"s, {"a"}},
      {"<13><10>\n<65>", {"\r\n", "A"}},
      // NUL ends a line's content; at the start of a line it ends the text.
      {"a\0x\r\nb"s, {"a", "b"}},
      {"a\0x"s, {"a"}},
      {"a\0\r\0"s, {"a"}},
      {"a\r\n\0b"s, {"a"}},
      {"a\r\nb\0"s, {"a", "b"}},
      {"a\0\r\nb\0\r\nc"s, {"a", "b", "c"}},
      // Each line is decoded, and only once.
      {"<13><10>", {"\r\n"}},
      {"<65>\r\n<0>", {"A", "\0"s}},
      {"<60>49>", {"<49>"}},
      {"\xff\xa0\x7f", {"\xff\xa0\x7f"}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.file));
    WriteFile(path_, c.file);
    TTblFile table;
    table.Items = {"old", "old", "old", "old", "old"};
    table.Offsets = {1, 2};
    EXPECT_TRUE(table.LoadTxt(path_));
    EXPECT_EQ(table.Items, c.items);
    EXPECT_EQ(table.Offsets, (std::vector<uint16_t>{1, 2}));
  }
}

TEST_F(TxtFormatTest, LoadOfATextWithoutLinesFailsAndEmptiesTheTable) {
  // UTF-16 text, whose NULs would cut its 8-bit lines, is refused too.
  for (const std::string& file : {""s, "\0"s, "\0a\r\nb"s, "\0\r\n"s, "\xFF\xFEo\0k\0"s,
                                  "o\0k\0\r\0\n\0"s, "\xFE\xFF\0o\0k"s}) {
    SCOPED_TRACE(::testing::PrintToString(file));
    WriteFile(path_, file);
    TTblFile table;
    table.Items = {"old"};
    table.Offsets = {4};
    EXPECT_EQ(CodeOf([&] { table.LoadTxt(path_); }), 7u);
    EXPECT_TRUE(table.Items.empty());
    EXPECT_EQ(table.Offsets, std::vector<uint16_t>{4});
  }
}

TEST_F(TxtFormatTest, LoadOfAPathItCannotReadLeavesTheTable) {
  std::filesystem::create_directory(dir_ / "folder");
  for (const std::string& path :
       {dir_ / "missing.txt", dir_ / "folder", dir_ / "no-dir/a.txt", ""s}) {
    SCOPED_TRACE(path);
    TTblFile table;
    table.Items = {"keep"};
    EXPECT_EQ(CodeOf([&] { table.LoadTxt(path); }), 1u);
    EXPECT_EQ(table.Items, std::vector<std::string>{"keep"});
  }
}

struct SaveCase {
  std::vector<std::string> items;
  std::string file;
};

std::string Repeated(std::string_view piece, size_t times) {
  std::string all;
  for (size_t i = 0; i < times; ++i) all += piece;
  return all;
}

TEST_F(TxtFormatTest, SaveWritesEncodedEntriesWithCrLfBetweenThem) {
  const SaveCase cases[] = {
      {{"x"}, "x"},
      {{"a", "b"}, "a\r\nb"},
      {{"a", "", "b"}, "a\r\n\r\nb"},
      {{"a", ""}, "a\r\n"},
      {{"", "a"}, "\r\na"},
      {{""}, ""},
      {{"\r\n"}, "<13><10>"},
      {{"\0"s, "\t\x7f\xa0"}, "<0>\r\n<9><127><160>"},
      // Text that looks like an escape is written as it is.
      {{"<65>", "<>"}, "<65>\r\n<>"},
      // Entries that come out five times as long as they are, after
      // short ones: the text outgrows the room first made for it.
      {{"a", std::string(100, '\xa0'), "b"}, "a\r\n" + Repeated("<160>", 100) + "\r\nb"},
      {{std::string(9, '\x01')}, Repeated("<1>", 9)},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.file));
    WriteFile(path_, std::string(50, 'z'));  // longer than any case
    TTblFile table;
    table.Items = c.items;
    EXPECT_TRUE(table.SaveTxt(path_));
    EXPECT_EQ(ReadFile(path_), c.file);
    EXPECT_EQ(table.Items, c.items);
    EXPECT_EQ(dir_.Names(), std::vector<std::string>{"strings.txt"});
  }
}

TEST_F(TxtFormatTest, SaveOfAnEmptyTableTouchesNothing) {
  TTblFile table;
  EXPECT_FALSE(table.SaveTxt(path_));
  EXPECT_FALSE(std::filesystem::exists(path_));

  WriteFile(path_, "before");
  EXPECT_FALSE(table.SaveTxt(path_));
  EXPECT_EQ(ReadFile(path_), "before");
  // Not even a bad path is an error then.
  EXPECT_FALSE(table.SaveTxt(dir_ / "no-dir/a.txt"));
}

TEST_F(TxtFormatTest, SaveIntoAMissingDirectoryFails) {
  TTblFile table;
  table.Items = {"a"};
  EXPECT_EQ(CodeOf([&] { table.SaveTxt(dir_ / "no-dir/a.txt"); }), 8u);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "no-dir"));
}

TEST_F(TxtFormatTest, SaveThenLoadGivesEntriesBack) {
  std::string all;
  for (int v = 0; v < 256; ++v) all.push_back(static_cast<char>(v));
  TTblFile table;
  table.Items = {all, "", "line\r\nbreaks\rand\nfeeds", "\0\0"s, all};
  ASSERT_TRUE(table.SaveTxt(path_));
  TTblFile loaded;
  ASSERT_TRUE(loaded.LoadTxt(path_));
  EXPECT_EQ(loaded.Items, table.Items);
}

TEST_F(TxtFormatTest, AnEmptyLastEntryDoesNotComeBack) {
  TTblFile table;
  table.Items = {"a", ""};
  ASSERT_TRUE(table.SaveTxt(path_));
  TTblFile loaded;
  ASSERT_TRUE(loaded.LoadTxt(path_));
  EXPECT_EQ(loaded.Items, std::vector<std::string>{"a"});

  // A table of one empty entry is an empty file, which holds no lines.
  table.Items = {""};
  ASSERT_TRUE(table.SaveTxt(path_));
  EXPECT_EQ(CodeOf([&] { loaded.LoadTxt(path_); }), 7u);
}

// The in-memory disk's reads can be made to stop after a number of bytes:
// a load that asks for more than that fails with code 1.
class TxtReadTest : public ::testing::Test {
 protected:
  // Loads `file` through reads that give at most `limit` bytes in all.
  uint32_t Load(const std::string& file, uint64_t limit) {
    disk_.AddFile("/a.txt", file);
    disk_.FaultsAt("/a.txt").read_limit = limit;
    return CodeOf([&] { table_.LoadTxt("/a.txt"); });
  }

  MemoryDisk disk_{PosixPaths()};
  TTblFile table_{disk_};
};

// The entries as the load keeps them: one that no table holds (65,536
// bytes or more once the save decodes it), or that begins past the bytes a
// 16-bit offset can name, was not held whole but counted by the length the
// save would give it (these hold no escapes).
void ExpectEntries(const TTblFile& table, const std::vector<std::string>& items) {
  ASSERT_EQ(table.Items.size(), items.size());
  const std::vector<TxtSighting>& overlong = table.Findings.overlong;
  size_t next = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (next < overlong.size() && overlong[next].line == i) {
      EXPECT_EQ(table.Items[i].empty(), items[i].empty());
      EXPECT_EQ(overlong[next++].bytes, items[i].size());
    } else {
      EXPECT_EQ(table.Items[i], items[i]);
    }
  }
  EXPECT_EQ(next, overlong.size());
}

TEST_F(TxtReadTest, ATextThatEndsEarlyIsReadNoFurtherThanTwiceItsEnd) {
  const size_t piece = kTxtFirstRead;
  const auto line = [](size_t length) { return std::string(length, 'a'); };
  struct Case {
    const char* name;
    std::string text;  // up to the NUL that ends it, or one inside a line
    std::vector<std::string> items;
  };
  // The NUL and what makes it the start of a line, at the end of the first
  // piece and across into the second.
  const Case cases[] = {
      {"the first byte", "\0"s, {}},
      {"after CR LF, early", "x\r\n\0"s, {"x"}},
      {"the last byte of the first piece", line(piece - 3) + "\r\n\0"s, {line(piece - 3)}},
      {"CR LF ends the first piece", line(piece - 2) + "\r\n\0"s, {line(piece - 2)}},
      {"CR ends the first piece", line(piece - 1) + "\r\0"s, {line(piece - 1)}},
      {"CR ends the first piece, LF begins the second", line(piece - 1) + "\r\n\0"s,
       {line(piece - 1)}},
      {"in the third piece", "x\r\n" + line(2 * piece + 7) + "\r\n\0"s,
       {"x", line(2 * piece + 7)}},
      // Not at the start of a line: the text goes on, past the piece.
      {"after an LF alone", line(piece - 1) + "\n\0"s + line(piece) + "\r\nb\r\n\0"s,
       {line(piece - 1) + "\n", "b"}},
      {"after CR LF LF", line(piece - 3) + "\r\n\n\0"s + line(piece) + "\r\nc\r\n\0"s,
       {line(piece - 3), "\n", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Whatever follows is never needed: far more bytes than the text.
    const std::string file = c.text + std::string(3 * piece, 'z');
    table_.Items = {"old"};
    const uint64_t limit = piece + 2 * c.text.size();
    EXPECT_EQ(Load(file, limit), c.items.empty() ? 7u : 0u);
    ExpectEntries(table_, c.items);
  }
}

TEST_F(TxtReadTest, AReadThatComesBackShortFailsWhereverItStops) {
  // Lines across the pieces, and no NUL: the whole file is read.
  const size_t piece = kTxtFirstRead;
  std::string file;
  while (file.size() < 2 * piece + 100) file += std::string(1000, 'q') + "\r\n";
  ASSERT_EQ(Load(file, file.size()), 0u);
  EXPECT_EQ(table_.Items.size(), (file.size() + 1001) / 1002);
  for (const uint64_t stop : {uint64_t{1000}, uint64_t{piece}, uint64_t{piece + 1},
                              uint64_t{2 * piece + 99}}) {
    SCOPED_TRACE(stop);
    table_.Items = {"keep"};
    EXPECT_EQ(Load(file, stop), 1u);
    EXPECT_EQ(table_.Items, std::vector<std::string>{"keep"});
    EXPECT_EQ(table_.LastFailure().bytes_read, stop);
    EXPECT_EQ(table_.LastFailure().file_size, file.size());
  }
}

}  // namespace
}  // namespace strforge
