// The table's PO form: a template through the game's code page, the
// entries read back from it or from a translation, and each failure with
// its code and place, the table left as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tbl/code_page.h"
#include "tbl/tbl_file.h"
#include "test_memory_disk.h"

namespace strforge {
namespace {

using namespace std::string_literals;

const PoTemplateHeader kHeader{"menu.tbl", "windows-1252", "strforge 1.00",
                               "2026-12-26 00:00+0000"};

class PoTableTest : public ::testing::Test {
 protected:
  const CodePage& page_ = *FindCodePage("1252");
  MemoryDisk disk_{PosixPaths()};

  // The table loaded from `file`; the failure's code, 0 when none.
  uint32_t Load(const std::string& file, TTblFile* table, const CodePage* page = nullptr) {
    disk_.AddFile("/in.po", file);
    try {
      table->LoadPo("/in.po", page ? *page : page_);
      return 0;
    } catch (const Exception& e) {
      EXPECT_EQ(&e, &table->TableException());
      return e.ErrorCode;
    }
  }
};

TEST_F(PoTableTest, ATemplateImportsAsTheVeryBytesItWasExportedFrom) {
  // Every byte value, alone and in the middle of text, line breaks, text that
  // reads as a PO escape, and an empty entry among others and last.
  std::vector<std::string> items;
  for (int b = 0; b < 256; ++b) items.push_back("x"s + static_cast<char>(b) + "y");
  items.push_back("Gr\xfc\xdf" "e \x96 \x80\r\n\"q\" \\n \\ <tab>");
  items.push_back("");
  items.push_back("line\nbreaks\n\n");
  items.push_back("");
  TTblFile out(disk_);
  out.Items = items;
  const std::string pot = out.EncodePot(page_, kHeader);
  // The text is UTF-8: the letters of the page as themselves, controls as <n>.
  EXPECT_NE(pot.find("\n\"Gr\xc3\xbc\xc3\x9f" "e \xe2\x80\x93 \xe2\x82\xac<13>\\n\"\n"),
            std::string::npos);
  TTblFile in(disk_);
  ASSERT_EQ(Load(pot, &in), 0u);
  EXPECT_EQ(in.Items, items);
  EXPECT_EQ(in.PoRead.untranslated, items.size());
  EXPECT_EQ(in.PoRead.fuzzy, 0u);
  ASSERT_EQ(in.PoRead.lines.size(), items.size());
  EXPECT_EQ(in.PoRead.lines[0], 23u);  // its msgctxt, below the header and the reference
}

TEST_F(PoTableTest, TranslationsGoThroughThePageAndTheirEscapesAreDecoded) {
  const std::string po =
      "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
      "msgctxt \"0\"\nmsgid \"Hello\"\nmsgstr \"Gr\xc3\xbc\xc3\x9f Gott<13><10>\"\n\n"
      "#, fuzzy\nmsgctxt \"1\"\nmsgid \"Bye\"\nmsgstr \"Tsch\xc3\xbc\x73\"\n\n"
      "msgctxt \"2\"\nmsgid \"Two\\n\"\nmsgstr \"Zwei\\n\"\n";
  TTblFile table(disk_);
  ASSERT_EQ(Load(po, &table), 0u);
  EXPECT_EQ(table.Items, (std::vector<std::string>{"Gr\xfc\xdf Gott\r\n", "Bye", "Zwei\n"}));
  EXPECT_EQ(table.PoRead.untranslated, 1u);
  EXPECT_EQ(table.PoRead.fuzzy, 1u);
}

struct FailureCase {
  std::string body;  // after a header of two lines and a blank one
  uint32_t code;
  TblStep step;
  PoFault fault;
  uint64_t line, column, index;
};

TEST_F(PoTableTest, EachFailureNamesItsPlaceAndLeavesTheTableAsItWas) {
  const std::string head = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
  const FailureCase cases[] = {
      {"msgctxt \"0\"\nmsgid \"a\"\nmsgstr \"\"\nmsgctxt \"1\"\nmsgid \"b\"\nmsgstr \"\xe2\x86\x92\"\n",
       kTblNotInCodePage, TblStep::kLoadPoNotInPage, PoFault::kNotInPage, 9, 9, 1},
      // The column counts characters, and an escape as the characters it is.
      {"msgctxt \"0\"\nmsgid \"\"\n\"ab\"\n\"\\\"\xc3\xa9\xe2\x86\x92\"\nmsgstr \"\"\n",
       kTblNotInCodePage, TblStep::kLoadPoNotInPage, PoFault::kNotInPage, 7, 5, 0},
      {"msgctxt \"0\"\nmsgid \"a\\377\"\nmsgstr \"\"\n", kTblNotInCodePage,
       TblStep::kLoadPoNotUtf8, PoFault::kNotUtf8Text, 5, 9, 0},
      {"msgctxt \"0\"\nmsgid \"a\nmsgstr \"\"\n", kTblMalformedPo, TblStep::kLoadPoMalformed,
       PoFault::kEndOfLineInString, 5, 7, 0},
      {"msgctxt \"1\"\nmsgid \"a\"\nmsgstr \"\"\n", kTblMalformedPo, TblStep::kLoadPoMalformed,
       PoFault::kIndexMissing, 4, 0, 0},
      {"", kTblEmpty, TblStep::kLoadPoEmpty, PoFault::kNoMessages, 0, 0, 0},
  };
  for (const FailureCase& c : cases) {
    TTblFile table(disk_);
    table.Items = {"before"};
    EXPECT_EQ(Load(head + c.body, &table), c.code) << c.body;
    const TblFailure& f = table.LastFailure();
    EXPECT_EQ(f.step, c.step) << c.body;
    EXPECT_EQ(f.po.fault, c.fault) << c.body;
    EXPECT_EQ(f.po.line, c.line) << c.body;
    EXPECT_EQ(f.po.column, c.column) << c.body;
    EXPECT_EQ(f.po.index, c.index) << c.body;
    EXPECT_EQ(table.Items, std::vector<std::string>{"before"}) << c.body;
  }
  // The character the page cannot hold, and the page.
  TTblFile table(disk_);
  Load(head + cases[0].body, &table);
  EXPECT_EQ(table.LastFailure().po.character, U'\u2192');
  EXPECT_EQ(table.LastFailure().po.detail, "\xe2\x86\x92");
  EXPECT_EQ(table.LastFailure().po.page, &page_);
}

TEST_F(PoTableTest, AFileThatCannotBeReadFailsWithCodeOne) {
  TTblFile table(disk_);
  try {
    table.LoadPo("/missing.po", page_);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.ErrorCode, kTblNoFile);
    EXPECT_EQ(table.LastFailure().step, TblStep::kLoadPoOpen);
  }
}

}  // namespace
}  // namespace strforge
