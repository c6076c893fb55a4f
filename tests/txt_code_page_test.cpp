// The .txt form through a code page: what LoadTxt reads from UTF-8 and
// UTF-16 files, what it refuses with code 10, and what EncodeTxt writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fsutil/path_style.h"
#include "tbl/tbl_file.h"
#include "test_memory_disk.h"

namespace strforge {
namespace {

using namespace std::string_literals;

const std::string kTxt = "D:\\t.txt";

struct LoadCase {
  const char* name;
  const char* page;
  std::string file;
  std::vector<std::string> items;
};

TEST(TxtCodePageTest, LoadReadsCharactersAsThePagesBytes) {
  // Characters go through the page, while an escape gives its byte as it is: E2 82 AC, the euro
  // sign, becomes 0x80 in 1252, and <160> becomes 0xA0. In 936 the character E4 BB A9 becomes 81
  // A0, and the escape after it adds a second A0.
  const LoadCase cases[] = {
      {"UTF-8 letters and escapes",
       "1252",
       "Gr\xC3\xBC\xC3\x9F"
       "e\r\n<160>x<13><10>",
       {"Gr\xFC\xDF"
        "e",
        "\xA0x\r\n"}},
      {"a UTF-8 mark is dropped", "1252", "\xEF\xBB\xBF\xE2\x82\xAC\r\nb", {"\x80", "b"}},
      {"a second mark is text", "65001", "\xEF\xBB\xBF\xEF\xBB\xBFx", {"\xEF\xBB\xBFx"}},
      {"UTF-16 little-endian after its mark",
       "1252",
       "\xFF\xFE"
       "a\0\xFC\0\r\0\n\0\xAC\x20"s,
       {"a\xFC", "\x80"}},
      {"UTF-16 big-endian after its mark",
       "866",
       "\xFE\xFF\x04\x30\0\r\0\n\x04\x31"s,
       {"\xA0", "\xA1"}},
      {"LF line ends", "866", "\xD0\xB0\n\xD0\xB1", {"\xA0", "\xA1"}},
      {"a pair whose trail byte is 160", "936", "\xE4\xBB\xA9<160>", {"\x81\xA0\xA0"}},
      // Nothing after the NUL that ends the text is read, UTF-8 or not.
      {"no UTF-8 past the end of the text", "1252", "a\r\n\0\xFF\xFE\xE2"s, {"a"}},
  };
  for (const LoadCase& c : cases) {
    MemoryDisk disk(WindowsPaths());
    disk.AddFile(kTxt, c.file);
    TTblFile table(disk);
    table.TxtCodePage = FindCodePage(c.page);
    ASSERT_NO_THROW(table.LoadTxt(kTxt)) << c.name;
    EXPECT_EQ(table.Items, c.items) << c.name;
    // With a page set, a mark at the start is taken as the sign of the encoding, so it is not
    // reported as a finding, as it is without a page.
    EXPECT_EQ(table.Findings.bom, TxtBom::kNone) << c.name;
  }
}

struct RefusedCase {
  const char* name;
  const char* page;
  std::string file;
  TblStep step;
  // Both count from 1, while the lines in Findings count from 0.
  uint64_t line, column;
  char32_t character;
};

TEST(TxtCodePageTest, LoadRefusesWhatThePageCannotHoldWithItsPlace) {
  // Columns count characters, not bytes: in the UTF-16 case the arrow after "a" is in column 2. A
  // NUL takes a column too, but the mark takes none. Bytes that are not UTF-8 have no character to
  // name, so 0 is expected there.
  const RefusedCase cases[] = {
      {"a character outside the page", "1252", "ok\r\nab\xE2\x86\x92", TblStep::kLoadTxtNotInPage,
       2, 3, 0x2192},
      {"U+FFFD, from an editor that lost bytes", "1252", "\xEF\xBB\xBF\xEF\xBF\xBD",
       TblStep::kLoadTxtNotInPage, 1, 1, 0xFFFD},
      {"U+2013 in 866", "866", "\xD0\xB0\r\r\xE2\x80\x93", TblStep::kLoadTxtNotInPage, 3, 1,
       0x2013},
      {"8-bit bytes", "1252",
       "a\r\nGr\xFC\xDF"
       "e",
       TblStep::kLoadTxtNotUtf8, 2, 3, 0},
      {"in UTF-16 after its mark", "1252",
       "\xFF\xFE"
       "a\0\x92\x21"s,
       TblStep::kLoadTxtNotInPage, 1, 2, 0x2192},
      {"a mid-line NUL does not hide it", "1252", "a\0\xFF"s, TblStep::kLoadTxtNotUtf8, 1, 3, 0},
  };
  for (const RefusedCase& c : cases) {
    MemoryDisk disk(WindowsPaths());
    disk.AddFile(kTxt, c.file);
    TTblFile table(disk);
    // This entry shows, after the catch, that a refusal leaves the table as it was.
    table.Items = {"kept"};
    table.TxtCodePage = FindCodePage(c.page);
    try {
      table.LoadTxt(kTxt);
      ADD_FAILURE() << c.name << ": loaded";
    } catch (const TblException& e) {
      EXPECT_EQ(e.ErrorCode, kTblNotInCodePage) << c.name;
      EXPECT_EQ(e.Failure.step, c.step) << c.name;
      EXPECT_EQ(e.Failure.line, c.line) << c.name;
      EXPECT_EQ(e.Failure.column, c.column) << c.name;
      EXPECT_EQ(static_cast<uint32_t>(e.Failure.character), static_cast<uint32_t>(c.character))
          << c.name;
    }
    EXPECT_EQ(table.Items, std::vector<std::string>{"kept"}) << c.name;
  }
}

TEST(TxtCodePageTest, UnmarkedUtf16IsRefusedAsWithoutAPage) {
  MemoryDisk disk(WindowsPaths());
  // ASCII letters and NULs are valid UTF-8, so decoding alone would not refuse this file; the NUL
  // in every other byte has to be noticed.
  disk.AddFile(kTxt, "a\0b\0c\0\r\0\n\0"s);
  TTblFile table(disk);
  table.TxtCodePage = FindCodePage("1252");
  try {
    table.LoadTxt(kTxt);
    ADD_FAILURE() << "loaded";
  } catch (const TblException& e) {
    EXPECT_EQ(e.Failure.step, TblStep::kLoadTxtUtf16Text);
  }
}

TEST(TxtCodePageTest, EncodeWritesUtf8LinesAndAMarkAtTheStartAsEscapes) {
  TTblFile table;
  // A load drops a mark that begins the file, so the first entry's mark has to go out as escapes
  // to come back; the second entry's is not at the start and stays as it is. A lone A0, which is
  // not UTF-8, and C2 A0, the no-break space, are both escaped.
  table.Items = {"\xEF\xBB\xBFok\xA0", "\xEF\xBB\xBF", "\xC2\xA0x"};
  table.TxtCodePage = FindCodePage("utf-8");
  EXPECT_EQ(table.EncodeTxt(), "<239><187><191>ok<160>\r\n\xEF\xBB\xBF\r\n<194><160>x");
  table.Items = {
      "Gr\xFC\xDF"
      "e",
      "\x96\r\n"};
  table.TxtCodePage = FindCodePage("1252");
  EXPECT_EQ(table.EncodeTxt(),
            "Gr\xC3\xBC\xC3\x9F"
            "e\r\n\xE2\x80\x93<13><10>");
  // Without a page, bytes are not converted: 0x96 stays one byte here and was E2 80 93 above.
  table.TxtCodePage = nullptr;
  EXPECT_EQ(table.EncodeTxt(),
            "Gr\xFC\xDF"
            "e\r\n\x96<13><10>");
}

}  // namespace
}  // namespace strforge
