// LoadTxt and SaveTxt against real files: the line rules, the written
// layout and the failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tbl/tbl_file.h"
#include "test_files.h"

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
      // LF alone is an ordinary byte.
      {"a\nb\nc", {"a\nb\nc"}},
      {"\n", {"\n"}},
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
  for (const std::string& file : {""s, "\0"s, "\0a\r\nb"s, "\0\r\n"s}) {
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

}  // namespace
}  // namespace strforge
