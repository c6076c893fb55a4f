// LoadTbl and SaveTbl against real files: the layout, every check of the
// reader in its order, and the writer's limits.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tbl/codec.h"
#include "tbl/tbl_file.h"
#include "test_files.h"

namespace strforge {
namespace {

using namespace std::string_literals;

// Bytes from hexadecimal pairs separated by spaces: "02 00 61".
std::string Hex(const std::string& pairs) {
  std::string bytes;
  for (size_t i = 0; i < pairs.size(); i += 3) {
    bytes.push_back(static_cast<char>(std::stoi(pairs.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

std::string Word(unsigned value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// A .tbl file: the count, the offsets as given, then the data.
std::string Tbl(unsigned count, const std::vector<unsigned>& offsets,
                const std::string& data) {
  std::string bytes = Word(count);
  for (unsigned offset : offsets) bytes += Word(offset);
  return bytes + data;
}

// Bytes that differ from position to position, so an entry read from the
// wrong place shows.
std::string Pattern(size_t length) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

class TblFormatTest : public ::testing::Test {
 protected:
  TempDir dir_;
  const std::string path_ = dir_ / "strings.tbl";
};

struct LoadCase {
  const char* name;
  std::string file;
  std::vector<std::string> items;
  std::vector<uint16_t> offsets;
};

TEST_F(TblFormatTest, LoadReadsEntriesBackToBackWithTheLengthsOfTheOffsets) {
  const LoadCase cases[] = {
      {"two entries", Hex("02 00 06 00 08 00 61 62 63"), {"ab", "c"}, {6, 8}},
      {"one entry", Hex("01 00 04 00 41"), {"A"}, {4}},
      {"NUL is an ordinary byte", Hex("02 00 06 00 08 00 00 01 00"), {"\0\x01"s, "\0"s}, {6, 8}},
      {"count 0", Hex("00 00"), {}, {}},
      {"count 0, anything after it ignored", Hex("00 00 FF FF 05 00 41"), {}, {}},
      // Offset 0 lies four bytes past the offset table: every entry starts
      // four bytes early and the last four bytes are never read.
      {"gap of four bytes", Tbl(2, {10, 12}, "abcdefghij"), {"ab", "cdef"}, {10, 12}},
      // A file of 2 + 2N bytes passes the size check; its offsets point
      // into the offset table and its entries find no bytes at all.
      {"count 3 in 8 bytes", Tbl(3, {5, 6, 7}, ""), {"\0"s, "\0"s, "\0"s}, {5, 6, 7}},
      // Entries that run past the end keep their length: a missing byte
      // repeats the last one read for that entry, or is NUL.
      {"past the end", Tbl(2, {2, 4}, "x"), {"xx", "\0\0\0"s}, {2, 4}},
      {"past the end mid-entry", Tbl(1, {2}, "xyz"), {"xyzzz"}, {2}},
      {"offset 0 at the count", Tbl(2, {0, 1}, "pq"), {"p", "qqqqqqq"}, {0, 1}},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(path_, c.file);
    TTblFile table;
    table.Items = {"old", "old", "old", "old"};
    table.Offsets = {1, 2, 3, 4, 5};
    EXPECT_TRUE(table.LoadTbl(path_));
    EXPECT_EQ(table.Items, c.items);
    EXPECT_EQ(table.Offsets, c.offsets);
  }
}

TEST_F(TblFormatTest, LoadTakesTheLastLengthModulo65536) {
  // 70,000 bytes with the last offset at 100: the last entry has
  // 69,900 - 65,536 = 4,364 bytes.
  std::string file = Tbl(2, {6, 100}, "");
  file += Pattern(70000 - file.size());
  WriteFile(path_, file);
  TTblFile table;
  ASSERT_TRUE(table.LoadTbl(path_));
  ASSERT_EQ(table.Items.size(), 2u);
  EXPECT_EQ(table.Items[0], file.substr(6, 94));
  EXPECT_EQ(table.Items[1].size(), 4364u);
  EXPECT_EQ(table.Items[1], file.substr(100, 4364));

  // Exactly 65,536 bytes past the last offset: an empty last entry.
  WriteFile(path_, Tbl(1, {4}, Pattern(65536)));
  ASSERT_TRUE(table.LoadTbl(path_));
  EXPECT_EQ(table.Items, std::vector<std::string>{""});
}

TEST_F(TblFormatTest, LoadAcceptsTheLargestTableWithOffsetsIntoItsOwnOffsetTable) {
  // 32,766 entries, each offset pointing at its own slot of the offset
  // table: strictly rising and below the size, so the reader takes them.
  const unsigned count = 32766;
  std::vector<unsigned> offsets;
  for (unsigned i = 0; i < count; ++i) offsets.push_back(2 + 2 * i);
  // Two bytes for every entry but the last, and three for the last, whose
  // length is size - 65532 = 65535; it gets its three bytes and repeats
  // the third.
  const std::string data = Pattern(2 * (count - 1) + 3);
  const std::string file = Tbl(count, offsets, data);
  ASSERT_EQ(file.size(), 131067u);
  WriteFile(path_, file);

  TTblFile table;
  ASSERT_TRUE(table.LoadTbl(path_));
  ASSERT_EQ(table.Items.size(), count);
  ASSERT_EQ(table.Offsets.size(), count);
  for (unsigned i = 0; i + 1 < count; ++i) {
    ASSERT_EQ(table.Offsets[i], 2 + 2 * i) << i;
    ASSERT_EQ(table.Items[i], data.substr(2 * i, 2)) << i;
  }
  EXPECT_EQ(table.Items.back(), data.substr(data.size() - 3) + std::string(65532, data.back()));
}

struct FailCase {
  const char* name;
  std::string file;
  uint32_t code;
};

TEST_F(TblFormatTest, LoadRefusesDamagedFilesInTheOrderOfItsChecks) {
  const FailCase cases[] = {
      {"empty file", "", 4},
      {"one byte", Hex("00"), 4},
      {"one byte, nonzero", Hex("05"), 4},
      // The size check comes before any offset is looked at.
      {"count 3 in 7 bytes", Tbl(3, {9, 9}, "x"), 4},
      {"equal offsets", Tbl(2, {8, 8}, "abcd"), 2},
      {"falling offsets", Tbl(2, {9, 8}, "abcd"), 2},
      {"offset equal to the size", Tbl(1, {5}, "x"), 3},
      {"offset 65535 in a shorter file", Tbl(1, {65535}, "x"), 3},
      {"last offset equal to the size", Tbl(2, {6, 8}, "ab"), 3},
      // Each offset is checked before the next one is read.
      {"past the end before falling", Tbl(2, {100, 50}, "abcdef"), 3},
      {"falling before past the end", Tbl(3, {8, 7, 100}, "abcdef"), 2},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(path_, c.file);
    TTblFile table;
    const std::vector<std::string> old_items = {"a", "b", "c", "d", "e"};
    const std::vector<uint16_t> old_offsets = {1, 2, 3, 4, 5, 6};
    table.Items = old_items;
    table.Offsets = old_offsets;
    EXPECT_EQ(CodeOf([&] { table.LoadTbl(path_); }), c.code);
    if (c.code == 4) {
      EXPECT_EQ(table.Items, old_items);
      EXPECT_EQ(table.Offsets, old_offsets);
    } else {
      // Both were resized to the file's count before the offsets failed.
      const size_t count = static_cast<unsigned char>(c.file[0]);
      EXPECT_EQ(table.Items.size(), count);
      EXPECT_EQ(table.Offsets.size(), count);
    }
  }
}

TEST_F(TblFormatTest, LoadRefusesAPathThatNamesNoFile) {
  std::filesystem::create_directory(dir_ / "folder");
  for (const std::string& path : {dir_ / "missing.tbl", dir_ / "folder", ""s}) {
    SCOPED_TRACE(path);
    TTblFile table;
    table.Items = {"keep"};
    table.Offsets = {4};
    EXPECT_EQ(CodeOf([&] { table.LoadTbl(path); }), 1u);
    EXPECT_EQ(table.Items, std::vector<std::string>{"keep"});
    EXPECT_EQ(table.Offsets, std::vector<uint16_t>{4});
  }
}

TEST_F(TblFormatTest, LoadRefusesAFileItCannotOpen) {
  WriteFile(path_, Hex("01 00 04 00 41"));
  namespace fs = std::filesystem;
  fs::permissions(path_, fs::perms::none);
  if (std::ifstream(path_).is_open()) GTEST_SKIP() << "permissions do not keep this user out";
  TTblFile table;
  table.Items = {"keep"};
  EXPECT_EQ(CodeOf([&] { table.LoadTbl(path_); }), 5u);
  EXPECT_EQ(table.Items, std::vector<std::string>{"keep"});
  EXPECT_TRUE(table.Offsets.empty());
}

struct SaveCase {
  const char* name;
  std::vector<std::string> items;
  std::string file;
};

TEST_F(TblFormatTest, SaveWritesCountOffsetsAndDecodedEntries) {
  const SaveCase cases[] = {
      {"two entries", {"ab", "c"}, Hex("02 00 06 00 08 00 61 62 63")},
      {"one entry", {"A"}, Hex("01 00 04 00 41")},
      // The entries are decoded once more, and the offsets count the
      // decoded bytes.
      {"escape of byte 1", {"<1>"}, Hex("01 00 04 00 01")},
      {"escapes count decoded", {"<13><10>", "x"}, Hex("02 00 06 00 08 00 0D 0A 78")},
      {"escape text left by a first decoding", {"<49>"}, Hex("01 00 04 00 31")},
      // Entries in which no escape can begin are taken as they stand.
      {"a \"<\" before no digit",
       {"a<b", "<", "<>"},
       Hex("03 00 08 00 0B 00 0C 00 61 3C 62 3C 3C 3E")},
      {"a \"<\" before a digit, no escape",
       {"<1", "x<2x"},
       Hex("02 00 06 00 08 00 3C 31 78 3C 32 78")},
      {"escape text after plain entries", {"ab", "c<7>"}, Hex("02 00 06 00 08 00 61 62 63 07")},
      {"NUL bytes", {"\0"s, "a\0"s}, Hex("02 00 06 00 07 00 00 61 00")},
      // Written, though the reader refuses them (codes 2 and 3).
      {"empty entry before the last", {"a", "", "b"}, Hex("03 00 08 00 09 00 09 00 61 62")},
      {"empty last entry", {"a", ""}, Hex("02 00 06 00 07 00 61")},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(path_, std::string(100, 'z'));  // longer than any case
    TTblFile table;
    table.Items = c.items;
    table.Offsets = {42};
    EXPECT_TRUE(table.SaveTbl(path_));
    EXPECT_EQ(ReadFile(path_), c.file);
    EXPECT_EQ(table.Items, c.items);
    EXPECT_EQ(table.Offsets, std::vector<uint16_t>{42});
  }
}

TEST_F(TblFormatTest, SaveOfEmptyEntriesGivesFilesTheReaderRefuses) {
  TTblFile table;
  table.Items = {"a", "", "b"};
  table.SaveTbl(path_);
  EXPECT_EQ(CodeOf([&] { table.LoadTbl(path_); }), 2u);
  table.Items = {"a", ""};
  table.SaveTbl(path_);
  EXPECT_EQ(CodeOf([&] { table.LoadTbl(path_); }), 3u);
}

TEST_F(TblFormatTest, SaveOfAnEmptyTableWritesTheCountAndFails) {
  WriteFile(path_, Hex("02 00 06 00 08 00 61 62 63"));
  TTblFile table;
  EXPECT_EQ(CodeOf([&] { table.SaveTbl(path_); }), 7u);
  EXPECT_EQ(ReadFile(path_), Hex("00 00"));
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{"strings.tbl"});
}

TEST_F(TblFormatTest, SaveThenLoadGivesEveryByteBack) {
  std::string all;
  for (int v = 0; v < 256; ++v) all.push_back(static_cast<char>(v));
  TTblFile table;
  table.Items = {all, "x", all + all};
  ASSERT_TRUE(table.SaveTbl(path_));
  TTblFile loaded;
  ASSERT_TRUE(loaded.LoadTbl(path_));
  EXPECT_EQ(loaded.Items, table.Items);
  EXPECT_EQ(loaded.Offsets, (std::vector<uint16_t>{8, 264, 265}));
}

// The edges of what 16-bit offsets can address, both sides of each.
struct LimitCase {
  const char* name;
  std::vector<std::string> items;
  bool fits;
};

std::vector<std::string> Entries(size_t count, size_t first_length, size_t last_length) {
  std::vector<std::string> items(count);
  items.front() = std::string(first_length, 'f');
  if (count > 1) items.back() = std::string(last_length, 'l');
  return items;
}

TEST_F(TblFormatTest, SaveRefusesTablesBeyondTheFormatAndLeavesTheFileAlone) {
  std::string tag_16384;
  for (int i = 0; i < 16384; ++i) tag_16384 += "<65>";
  const LimitCase cases[] = {
      // The last entry's length is taken modulo 65536 by the reader.
      {"last entry of 65535 bytes", {std::string(65535, 'x')}, true},
      {"last entry of 65536 bytes", {std::string(65536, 'x')}, false},
      // The second entry begins at 6 + the first one's length.
      {"second entry begins at 65535", Entries(2, 65529, 65535), true},
      {"second entry begins at 65536", Entries(2, 65530, 1), false},
      // 32,766 entries: the data begins at 65534.
      {"32766 entries, the rest begin at 65535", Entries(32766, 1, 100), true},
      {"32766 entries, the rest begin at 65536", Entries(32766, 2, 100), false},
      {"32767 entries", std::vector<std::string>(32767), false},
      {"65536 entries, a count of 0 modulo 65536", std::vector<std::string>(65536), false},
      // The limits apply to the decoded bytes.
      {"65536 bytes of text, 16384 decoded", {tag_16384}, true},
      {"65535 bytes of text, 65536 decoded", {std::string(65535, 'x') + "<1>"}, false},
  };
  const std::string old = Hex("01 00 04 00 41");
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(path_, old);
    TTblFile table;
    table.Items = c.items;
    if (!c.fits) {
      EXPECT_EQ(CodeOf([&] { table.SaveTbl(path_); }), 9u);
      EXPECT_EQ(ReadFile(path_), old);
      EXPECT_EQ(dir_.Names(), std::vector<std::string>{"strings.tbl"});
      continue;
    }
    ASSERT_TRUE(table.SaveTbl(path_));
    TTblFile loaded;
    const uint32_t code = CodeOf([&] { loaded.LoadTbl(path_); });
    if (table.Items.size() > 2) {
      // Empty entries in the middle: written, and refused when read.
      EXPECT_EQ(code, 2u);
      continue;
    }
    EXPECT_EQ(code, 0u);
    std::vector<std::string> decoded;
    for (const std::string& item : c.items) decoded.push_back(DecodeText(item));
    EXPECT_EQ(loaded.Items, decoded);
  }
}

TEST_F(TblFormatTest, SaveOfAFullTableWritesEveryOffset) {
  // The largest count, with the data beginning at 65534 and the one
  // nonempty entry beginning at 65535: the offsets must not wrap.
  TTblFile table;
  table.Items = Entries(32766, 1, 3);
  ASSERT_TRUE(table.SaveTbl(path_));
  const std::string file = ReadFile(path_);
  ASSERT_EQ(file.size(), 65534u + 1 + 3);
  EXPECT_EQ(file.substr(0, 2), Word(32766));
  EXPECT_EQ(file.substr(2, 2), Word(65534));
  for (unsigned i = 1; i < 32766; ++i) ASSERT_EQ(file.substr(2 + 2 * i, 2), Word(65535)) << i;
  EXPECT_EQ(file.substr(65534), "flll");
}

TEST_F(TblFormatTest, LoadOfAHugeFileReadsOnlyWhatTheOffsetsAddress) {
  TTblFile table;
  table.Items = {"ab", "cd"};
  ASSERT_TRUE(table.SaveTbl(path_));
  // 1 GiB, sparse where the system allows it: the last entry's length is
  // (2^30 - 8) modulo 65536 = 65528, its own two bytes and then zeros.
  std::filesystem::resize_file(path_, uint64_t{1} << 30);
  TTblFile loaded;
  ASSERT_TRUE(loaded.LoadTbl(path_));
  ASSERT_EQ(loaded.Items.size(), 2u);
  EXPECT_EQ(loaded.Items[0], "ab");
  EXPECT_EQ(loaded.Items[1], "cd" + std::string(65526, '\0'));
}

}  // namespace
}  // namespace strforge
