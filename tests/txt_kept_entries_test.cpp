// Lines that a table could each hold, but not all together: past the bytes
// a 16-bit offset can name, the load counts the entries instead of keeping
// them, and the import's warnings and its failure (code 9) come out as
// they would for a table of every entry.
#include "tbl/txt_kept_entries.h"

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

// The warnings show at most 20 bytes on either side of escape text, in the
// form an export writes them: 19 to 21 of them, some of which that form
// makes longer.
TEST(EntryStandInTest, ShowsWhatTheEntryShows) {
  const std::string around[] = {"",
                                "ab",
                                "\x01\x02",
                                "<1>",
                                "<<",
                                std::string(19, 'q'),
                                std::string(20, 'q'),
                                std::string(21, 'q'),
                                std::string(8, '\t') + "z"};
  const std::string escapes[] = {"<49>", "<0>", "<255>", "<256>", "<1", ""};
  for (const std::string& before : around) {
    for (const std::string& escape : escapes) {
      for (const std::string& after : around) {
        for (const std::string& rest : {std::string(), std::string(30, 'r') + "<60>"}) {
          const std::string entry = before + escape + after + rest;
          const std::string stand_in = EntryStandIn(entry);
          ASSERT_EQ(Shown(stand_in), Shown(entry)) << entry;
          ASSERT_EQ(stand_in.empty(), entry.empty()) << entry;
          ASSERT_LT(stand_in.size(), 60u) << entry;
        }
      }
    }
  }
}

// The entries are kept whole while those before them take at most 65,535
// bytes as the save decodes them, which may be fewer than they hold.
TEST(TxtKeptEntriesTest, KeepsEntriesUpToWhatAnOffsetCanName) {
  const std::string escapes = [] {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "<49>";
    return text;
  }();
  struct Case {
    const char* name;
    Lines entries;
    size_t whole;  // entries kept whole; the others are counted
  } cases[] = {
      {"the last whole one begins at 65,535",
       {std::string(30000, 'a'), std::string(30000, 'b'), std::string(5535, 'c'), "d", "e", ""},
       4},
      {"the save's length counts, not the entry's",
       {escapes, escapes, escapes, "x", std::string(5534, 'c'), "d", "<1>"},
       6},
      {"one entry past it", {std::string(65536, 'a'), "b", "<<49>"}, 1},
      {"none past it", {std::string(65535, 'a')}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> kept;
    TxtFindings findings;
    TxtKeptEntries entries(&kept, &findings);
    for (const std::string& entry : c.entries) entries.Add(entry);
    ASSERT_EQ(kept.size(), c.entries.size());
    ASSERT_EQ(findings.overlong.size(), c.entries.size() - c.whole);
    for (size_t i = 0; i < c.entries.size(); ++i) {
      if (i < c.whole) {
        EXPECT_EQ(kept[i], c.entries[i]);
        continue;
      }
      const TxtSighting& counted = findings.overlong[i - c.whole];
      EXPECT_EQ(counted.line, i);
      EXPECT_EQ(counted.bytes, DecodeText(c.entries[i]).size());
      EXPECT_EQ(kept[i], EntryStandIn(c.entries[i]));
    }
  }
}

// The .txt whose lines are `lines`: CR LF after each.
std::string TextOf(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

Lines Repeated(size_t count, const std::string& line) { return Lines(count, line); }

Lines Joined(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(TxtKeptEntriesTest, ManyLinesGiveWhatATableOfEveryEntryGives) {
  const std::string kb(10000, 'a');
  const std::string dense = [] {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "<60>60>49>";
    return text;
  }();
  struct Case {
    const char* name;
    Lines lines;
  } cases[] = {
      {"lines of 10 KB", Repeated(300, kb)},
      {"escape text and empty lines past what an offset names",
       Joined({Repeated(150, kb), {"q<1<48>> and on", "", "", std::string(30, 'y') + "<<60>65>"},
               Repeated(150, kb), {"", "<<60>66>z"}})},
      {"escape text on both sides", Joined({{"<<60>65>" + kb}, Repeated(200, kb), {"a<1<49>>"}})},
      {"escapes that the save's decoding shortens", Repeated(200, dense)},
      {"a line longer than any table first",
       Joined({{std::string(300000, 'l')}, Repeated(150, kb)})},
      {"lines past the most a table takes",
       Repeated(kTblMostEntries + 5000, std::string(40, 'b'))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDisk disk(PosixPaths());
    disk.AddFile("/t.txt", TextOf(c.lines));
    TTblFile table(disk);
    ASSERT_EQ(CodeOf([&] { table.LoadTxt("/t.txt"); }), 0u);
    // What is kept: entries up to what an offset names and the one that
    // crosses it, each at most five times what the save gives it (an
    // escape is at most five bytes), and a short stand-in for each of the
    // others.
    size_t kept_bytes = 0;
    for (const std::string& item : table.Items) kept_bytes += item.size();
    EXPECT_LT(kept_bytes, 10 * 65536 + 60 * table.Items.size());

    // A table of every entry, as a load that kept them all would make it.
    TTblFile whole(disk);
    const size_t kept = table.Items.size();
    for (size_t i = 0; i < kept; ++i) whole.Items.push_back(DecodeText(c.lines[i]));
    EXPECT_EQ(ImportWarnings("/t.txt", table.Items, table.Findings),
              ImportWarnings("/t.txt", whole.Items, table.Findings));

    ASSERT_EQ(CodeOf([&] { table.EncodeTbl("/t.tbl"); }), uint32_t{kTblBeyondFormat});
    whole.Findings.lines_past = table.Findings.lines_past;
    ASSERT_EQ(CodeOf([&] { whole.EncodeTbl("/t.tbl"); }), uint32_t{kTblBeyondFormat});
    ExpectSameFailure(table, whole);
  }
}

}  // namespace
}  // namespace strforge
