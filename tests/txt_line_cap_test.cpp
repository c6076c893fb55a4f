// A .txt of more lines than a table takes: the load keeps the first ones
// and counts the rest, and the import's warnings and its failure (code 9)
// come out as they would for a table of every line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/table_warnings.h"
#include "fsutil/path_style.h"
#include "tbl/codec.h"
#include "tbl/tbl_file.h"
#include "tbl/txt_format.h"
#include "test_files.h"
#include "test_import_checks.h"
#include "test_memory_disk.h"

namespace strforge {
namespace {

using Lines = std::vector<std::string>;

// The .txt whose lines are `lines`: CR LF between them, and after the last
// where it is empty, which only so reads as a line.
std::string TextOf(const Lines& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
  if (lines.back().empty()) text += "\r\n";
  return text;
}

// `count` lines of "x", but for the ones given at their indexes.
Lines LinesWith(size_t count, const std::vector<std::pair<size_t, std::string>>& at) {
  Lines lines(count, "x");
  for (const auto& [i, line] : at) lines[i] = line;
  return lines;
}

TEST(TxtLineCapTest, LinesPastTheMostATableTakesAreCountedAsIfKept) {
  const size_t most = kTblMostEntries;
  struct Case {
    const char* name;
    Lines lines;
    std::string after = "";  // bytes after the text of the lines
  } cases[] = {
      {"as many lines as a table takes", Lines(most, "x")},
      {"one more, empty and the last", LinesWith(most + 1, {{most, ""}})},
      {"empty lines, a clean last one",
       LinesWith(most + 10, {{3, ""}, {most + 2, ""}, {most + 5, ""}})},
      {"empty lines only past the kept ones, the last empty",
       LinesWith(most + 6,
                 {{most, ""}, {most + 1, ""}, {most + 2, ""}, {most + 3, ""}, {most + 5, ""}})},
      {"escape text on both sides", LinesWith(most + 9, {{0, "<1<48>>"},
                                                         {most + 1, "go <1<49>> on"},
                                                         {most + 4, "<<60>65>"},
                                                         {most + 8, "<1<48>>"}})},
      {"escape text past the kept ones only",
       LinesWith(most + 4, {{most, "a<1<50>>"}, {most + 2, "<<60>66>"}, {most + 3, "<1<48>>"}})},
      {"many empty lines", Lines(3 * most, "")},
      {"a NUL that ends the text", Lines(most + 2, "x"), std::string("\r\n\0tail", 7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDisk disk(PosixPaths());
    disk.AddFile("/t.txt", TextOf(c.lines) + c.after);
    TTblFile table(disk);
    ASSERT_EQ(CodeOf([&] { table.LoadTxt("/t.txt"); }), 0u);
    const size_t kept = std::min(c.lines.size(), most);
    ASSERT_EQ(table.Items.size(), kept);
    EXPECT_EQ(table.Findings.lines_past, c.lines.size() - kept);

    // A table of every entry, as a load that kept them all would make it.
    TTblFile whole(disk);
    for (const std::string& line : c.lines) whole.Items.push_back(DecodeText(line));
    TxtFindings findings = table.Findings;
    findings.lines_past = 0;
    findings.empty_past = TxtSightings();
    findings.last_empty_past = false;
    findings.escape_text_past = TxtSightings();
    EXPECT_EQ(ImportWarnings("/t.txt", table.Items, table.Findings),
              ImportWarnings("/t.txt", whole.Items, findings));

    ASSERT_EQ(CodeOf([&] { table.EncodeTbl("/t.tbl"); }), uint32_t{kTblBeyondFormat});
    ASSERT_EQ(CodeOf([&] { whole.EncodeTbl("/t.tbl"); }), uint32_t{kTblBeyondFormat});
    ExpectSameFailure(table, whole);
  }
}

TEST(TxtLineCapTest, TheMostATableTakesIsKeptAndSaved) {
  // Entries 0 to 32,764 empty all begin at byte 65,534, and the last at
  // 65,535 at the latest: the largest count of entries a .tbl holds.
  for (const char* before_last : {"", "a"}) {
    Lines lines = LinesWith(kTblMostEntries, {});
    for (std::string& line : lines) line.clear();
    lines[kTblMostEntries - 2] = before_last;
    lines.back() = "the last";
    MemoryDisk disk(PosixPaths());
    disk.AddFile("/t.txt", TextOf(lines));
    TTblFile table(disk);
    table.LoadTxt("/t.txt");
    ASSERT_EQ(table.Items.size(), kTblMostEntries);
    EXPECT_EQ(table.Findings.lines_past, 0u);
    const std::string bytes = table.EncodeTbl("/t.tbl");
    EXPECT_EQ(bytes.size(), 65534 + std::string(before_last).size() + 8);
  }
}

TEST(TxtLineCapTest, ATableLoadedFromATblHoldsEveryEntryItCounts) {
  MemoryDisk disk(PosixPaths());
  disk.AddFile("/t.txt", TextOf(Lines(kTblMostEntries + 1, "x")));
  disk.AddFile("/t.tbl", std::string("\x01\x00\x04\x00y", 5));
  TTblFile table(disk);
  table.LoadTxt("/t.txt");
  table.LoadTbl("/t.tbl");
  EXPECT_EQ(table.EncodeTbl("/out.tbl"), std::string("\x01\x00\x04\x00y", 5));
}

}  // namespace
}  // namespace strforge
