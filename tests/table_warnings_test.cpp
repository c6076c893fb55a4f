// The warnings about a table just loaded, and the checks behind them, fed
// with tables that the operations really load.
#include "cli/table_warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fsutil/path_style.h"
#include "tbl/codec.h"
#include "test_memory_disk.h"

namespace strforge {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

// FindEscapeText gives the position of the first escape in a text and its length through the
// pointer, or npos when there is none. An escape is "<", a decimal number from 0 to 255 without
// padding zeros, and ">". Each case is checked against DecodeText as well, so the search and the
// decoder can't drift apart: if one learns a new form, the other has to follow.
TEST(TableWarningsTest, EscapeTextIsExactlyWhatDecodeTextChanges) {
  struct Case {
    std::string text;
    size_t at;  // npos: none
    size_t length;
  };
  const size_t none = std::string::npos;
  // In "<<65>>" the first "<" has no digit after it, so the match starts at 1. In "<1<48>>" the
  // escape at 2 decodes to "0", which leaves "<10>": one pass of decoding can produce text that a
  // further pass would take for an escape.
  const Case cases[] = {
      {"", none, 0},
      {"plain", none, 0},
      {"<65>", 0, 4},
      {"a<0>", 1, 3},
      {"x<255>y", 1, 5},
      // Look-alikes are no escapes.
      {"<256> <007> <-1> <> <6 5> <12", none, 0},
      {"<<65>>", 1, 4},
      {"<60>60>", 0, 4},
      // Left as text by the first decoding, taken by the second.
      {"<10>", 0, 4},
      {"<1<48>>", 2, 4},
  };
  for (const Case& c : cases) {
    size_t length = 0;
    EXPECT_EQ(FindEscapeText(c.text, &length), c.at) << c.text;
    // The length is compared for a match alone; the 0 in the cases without one is a filler that
    // nothing checks.
    if (c.at != none) {
      EXPECT_EQ(length, c.length) << c.text;
    }
    // The import's warning stands for "SaveTbl writes other bytes".
    EXPECT_EQ(c.at != none, DecodeText(c.text) != c.text) << c.text;
  }
}

// Excerpt shows the escape with up to 20 characters of context on each side, and "..." where a
// side was cut. The 20 are counted in the .txt form, not in bytes of the entry: ten bytes of value
// 1 would take 30 characters as "<1>", so six of them (18 characters) stay.
TEST(TableWarningsTest, ExcerptIsTheTxtFormCutBetweenWholeEscapes) {
  struct Case {
    std::string entry;
    // Position and length refer to the raw entry, before its bytes are written as escapes. In the
    // last case ESC, "[", "2" and "J" are four bytes, so the match is at 4, though "<27>[2J" puts
    // it at 7 in the excerpt.
    size_t at, length;
    std::string excerpt;
  };
  const std::string a30(30, 'a'), b30(30, 'b');
  const Case cases[] = {
      {"Press <65> to go on", 6, 4, "Press <65> to go on"},
      {a30 + "<65>" + b30, 30, 4,
       "..." + std::string(20, 'a') + "<65>" + std::string(20, 'b') + "..."},
      // Exactly the context fits: nothing is cut.
      {std::string(20, 'a') + "<65>", 20, 4, std::string(20, 'a') + "<65>"},
      // Six escapes of three bytes fit into twenty, the seventh would not.
      {std::string(10, '\x01') + "<65>", 10, 4, "...<1><1><1><1><1><1><65>"},
      {"\x1b[2J<7>\xa0"s, 4, 3, "<27>[2J<7><160>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Excerpt(c.entry, c.at, c.length), c.excerpt) << c.entry;
  }
}

// Shared by the export and the import test: the entries of a table and the complete list of
// warnings expected for it, in order. An empty list means that the table must give no warning at
// all.
struct WarningCase {
  const char* name;
  Lines items;
  Lines lines;
};

TEST(TableWarningsTest, ExportWarnings) {
  const std::string w = "D:\\t.tbl: warning: ";
  const WarningCase cases[] = {
      {"entries that come back whole", {"plain", "<> <256> <007>", "a\tb\r\n", "\0"s}, {}},
      {"escape text in context",
       {"x", "Press <65> to go on"},
       {w + "entry 1 (line 2) holds \"<65>\", which an import turns into a byte: "
            "\"Press <65> to go on\""}},
      {"escape text alone", {"<0>"},
       {w + "entry 0 (line 1) holds \"<0>\", which an import turns into a byte"}},
      {"control bytes around it stay escaped", {"\x1b[2J<7>"},
       {w + "entry 0 (line 1) holds \"<7>\", which an import turns into a byte: "
            "\"<27>[2J<7>\""}},
      {"a few lines, then a count",
       {"<1>", "<2>", "ok", "<3>", "<4>", "<5>"},
       {w + "entry 0 (line 1) holds \"<1>\", which an import turns into a byte",
        w + "entry 1 (line 2) holds \"<2>\", which an import turns into a byte",
        w + "entry 3 (line 4) holds \"<3>\", which an import turns into a byte",
        w + "2 more entries like these, up to entry 5 (line 6)"}},
      {"empty last entry", {"a", "b", ""},
       {w + "entry 2 (line 3), the last, is empty: its line vanishes, and an import gives "
            "back 2 entries, not 3"}},
      {"empty last of two", {"a", ""},
       {w + "entry 1 (line 2), the last, is empty: its line vanishes, and an import gives "
            "back 1 entry, not 2"}},
      {"empty only entry", {""},
       {w + "entry 0 (line 1), the only one, is empty: the .txt is written empty, and an "
            "import refuses it (code 7)"}},
      {"no entries", {}, {}},
  };
  for (const WarningCase& c : cases) {
    EXPECT_EQ(ExportWarnings("D:\\t.tbl", c.items), c.lines) << c.name;
  }
}

// An empty entry takes no bytes, so the offset after it equals its own. For "a", "", "b" the count
// and three offsets fill 8 bytes and the offsets are 8, 9, 9: entries 1 and 2 collide, which is
// code 2. An empty last entry has no successor; for "a", "" the offsets are 6 and 7 in a file of 7
// bytes, so the last one equals the size, which is code 3.
TEST(TableWarningsTest, ImportWarnings) {
  const std::string w = "D:\\t.txt: warning: ";
  Lines long_table(1237, "x");
  // Entry 1,234 of 1,237 is not the last one, so it gets the wording about two equal offsets, and
  // every figure in the line is long enough to need a comma.
  long_table[1234] = "";
  const WarningCase cases[] = {
      {"entries written as read", {"a", "\n", "<>", "\0"s}, {}},
      {"text the writer decodes again", {"a", "tab\t<10>!"},
       {w + "entry 1 (line 2) still holds \"<10>\" after decoding, and the .tbl gets the "
            "byte it names instead: \"tab<9><10>!\""}},
      {"empty entry before the last", {"a", "", "b"},
       {w + "entry 1 (line 2) is empty: offsets 1 and 2 of the .tbl come out equal, which "
            "the tool refuses to read back (code 2)"}},
      {"empty last entry", {"a", ""},
       {w + "entry 1 (line 2), the last, is empty: offset 1 of the .tbl comes out equal to "
            "its size, which the tool refuses to read back (code 3)"}},
      {"empty only entry", {""},
       {w + "entry 0 (line 1), the only one, is empty: offset 0 of the .tbl comes out "
            "equal to its size, which the tool refuses to read back (code 3)"}},
      {"each kind capped on its own, the last entry told apart",
       {"<1>", "", "", "", "", "", ""},
       {w + "entry 0 (line 1) still holds \"<1>\" after decoding, and the .tbl gets the "
            "byte it names instead",
        w + "entry 1 (line 2) is empty: offsets 1 and 2 of the .tbl come out equal, which "
            "the tool refuses to read back (code 2)",
        w + "entry 2 (line 3) is empty: offsets 2 and 3 of the .tbl come out equal, which "
            "the tool refuses to read back (code 2)",
        w + "entry 3 (line 4) is empty: offsets 3 and 4 of the .tbl come out equal, which "
            "the tool refuses to read back (code 2)",
        w + "2 more entries like these, up to entry 5 (line 6)",
        w + "entry 6 (line 7), the last, is empty: offset 6 of the .tbl comes out equal to "
            "its size, which the tool refuses to read back (code 3)"}},
      {"large figures grouped", long_table,
       {w + "entry 1,234 (line 1,235) is empty: offsets 1,234 and 1,235 of the .tbl come "
            "out equal, which the tool refuses to read back (code 2)"}},
  };
  for (const WarningCase& c : cases) {
    // Default findings stand for a load that noticed nothing, so the expected lines come from the
    // entries alone.
    EXPECT_EQ(ImportWarnings("D:\\t.txt", c.items, TxtFindings()), c.lines) << c.name;
  }
}

// Through a real load, so that the findings are the ones LoadTxt makes.
TEST(TableWarningsTest, ImportWarningsAboutTheBytesOfTheFile) {
  const std::string w = "D:\\t.txt: warning: ";
  // These texts follow the position in the line, so one constant serves every entry with the same
  // finding.
  const std::string lone_lf =
      " holds a line feed (LF) that does not follow a CR: the entry keeps the LF and the text "
      "after it, up to the next CR; lines end with CR LF, and an LF that belongs in an entry is "
      "written <10>";
  const std::string fffd =
      " holds EF BF BD, the UTF-8 form of U+FFFD, the replacement character: an editor writes "
      "it for bytes it could not read, and the .tbl gets these 3 bytes instead of what stood "
      "there; harmless if the game's own text holds them, otherwise make the edit again on a "
      "fresh export, in an editor set to the game's 8-bit code page";
  const std::string nul_end = "; remove the NUL, or write <0> where an entry needs that byte";
  // Kept apart from the advice below because a clause counting the letters outside ASCII goes
  // between the two when the file has such letters. The byte-order mark itself isn't counted.
  const std::string utf8_saved =
      "the file begins with EF BB BF, the byte-order mark of UTF-8, and is UTF-8 throughout: "
      "it was saved as UTF-8, and the tool reads 8-bit bytes as they stand, so entry 0 (line "
      "1) gets these 3 bytes in front of its text";
  const std::string utf8_advice =
      "; import it with /cp: naming the game's code page (such as /cp:1252), or save it in "
      "that code page (\"ANSI\" in Notepad)";
  // Here the input is the raw file, not entries: line ends, NULs and a byte-order mark can no
  // longer be told from the entries once these are split and decoded.
  struct Case {
    const char* name;
    std::string file;
    Lines lines;
  };
  // Some literals are split, as in "\x9F" "e" and "\xFE\xFF" "ab", because a hex escape runs on
  // through every hex digit after it. Those with a NUL inside need the s suffix, or the string
  // would end there. A NUL within a line drops the rest of that line and loading goes on, while
  // one at the start of a line ends the table. Repeated finds in one entry give one warning: entry
  // 2 with two replacement characters is listed once.
  const Case cases[] = {
      {"as exported", "New Game\r\nCaf\xE9<9>%d\r\n<0>\xA0\xFF", {}},
      {"line ends turned into LF", "New Game\nLoad Game\nQuit\n",
       {w + "the file holds line feeds (LF) but not a single CR: its line ends were turned into "
            "LF, so it is read with LF line ends, and the table gets 3 entries, one a line; give "
            "it back CR LF line ends, which an export writes between entries and other tools "
            "keep"}},
      {"text added after each CR", "a\r (mod)\nb\r (mod)\nc\r (mod)\nd\r (mod)\ne (mod)",
       {w + "entry 1 (line 2)" + lone_lf, w + "entry 2 (line 3)" + lone_lf,
        w + "entry 3 (line 4)" + lone_lf,
        w + "1 more entry like these, up to entry 4 (line 5)"}},
      {"a line added after the last", "a\r\nbExtra\n", {w + "entry 1 (line 2)" + lone_lf}},
      {"NUL inside a line", "a\r\nOpt\0ions\r\nb\0\r\n"s,
       {w + "entry 1 (line 2) holds a NUL byte, which ends the entry: the last 5 bytes of its "
            "line, from the NUL on, are dropped; remove the NUL, or write <0> where the entry "
            "needs that byte",
        w + "entry 2 (line 3) holds a NUL byte, which ends the entry: the NUL, the last byte of "
            "its line, is dropped; remove the NUL, or write <0> where the entry needs that "
            "byte"}},
      {"NUL at the start of a line", "a\r\nb\r\n\0rest"s,
       {w + "line 3 begins with a NUL byte, which ends the text: the table gets 2 entries, and "
            "the 4 bytes after the NUL are not read" + nul_end}},
      {"NUL at the start of a line, one byte after it", "a\r\n\0x"s,
       {w + "line 2 begins with a NUL byte, which ends the text: the table gets 1 entry, and "
            "the 1 byte after the NUL is not read" + nul_end}},
      {"NUL at the start of a line, the last byte", "a\r\n\0"s,
       {w + "line 2 begins with a NUL byte, which ends the text: the table gets 1 entry, and "
            "nothing follows the NUL" + nul_end}},
      // Saved as UTF-8: the mark alone is no harm to drop, the letters are.
      {"UTF-8 byte-order mark before UTF-8 letters",
       "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F" "e\r\n\xE2\x80\x93",
       {w + utf8_saved + ", and each of its 3 letters outside ASCII the 2 to 4 bytes of its "
            "UTF-8 form" + utf8_advice}},
      {"UTF-8 byte-order mark before ASCII", "\xEF\xBB\xBFNew Game\r\nb",
       {w + utf8_saved + utf8_advice}},
      {"UTF-8 byte-order mark before 8-bit text", "\xEF\xBB\xBFNew G\xE4me\r\nb",
       {w + "the file begins with EF BB BF, the byte-order mark of UTF-8, and the tool reads "
            "8-bit bytes as they stand: entry 0 (line 1) gets these 3 bytes in front of its "
            "text; harmless if the game's own text begins so, otherwise save the file without a "
            "byte-order mark"}},
      {"UTF-16 byte-order mark before 8-bit text", "\xFE\xFF" "ab",
       {w + "the file begins with FE FF, the byte-order mark of UTF-16 big-endian, and the tool "
            "reads 8-bit bytes as they stand: entry 0 (line 1) gets these 2 bytes in front of "
            "its text; harmless if the game's own text begins so, otherwise save the file "
            "without a byte-order mark"}},
      // As many as the cap: no count line.
      {"replacement characters",
       "Caf\xEF\xBF\xBD du Port\r\nok\r\nd\xEF\xBF\xBDj\xEF\xBF\xBD\r\n\xEF\xBF\xBD",
       {w + "entry 0 (line 1)" + fffd, w + "entry 2 (line 3)" + fffd,
        w + "entry 3 (line 4)" + fffd}},
      {"every kind in its order, then the entries' own",
       "\xEF\xBB\xBFx\r\n\r\ny\nz\0q\r\nw\xEF\xBF\xBD\r\n\0tail"s,
       {w + utf8_saved + ", and its 1 letter outside ASCII the 2 to 4 bytes of its UTF-8 form" +
            utf8_advice,
        w + "entry 2 (line 3)" + lone_lf,
        w + "entry 2 (line 3) holds a NUL byte, which ends the entry: the last 2 bytes of its "
            "line, from the NUL on, are dropped; remove the NUL, or write <0> where the entry "
            "needs that byte",
        w + "line 5 begins with a NUL byte, which ends the text: the table gets 4 entries, and "
            "the 4 bytes after the NUL are not read" + nul_end,
        w + "entry 3 (line 4)" + fffd,
        w + "entry 1 (line 2) is empty: offsets 1 and 2 of the .tbl come out equal, which the "
            "tool refuses to read back (code 2)"}},
  };
  // Each case gets its own disk and table, so no findings carry over from the case before.
  for (const Case& c : cases) {
    MemoryDisk disk(WindowsPaths());
    disk.AddFile("D:\\t.txt", c.file);
    TTblFile table(disk);
    // A failed load would leave nothing meaningful to compare, so it ends the test here, and the
    // cases after it don't run.
    ASSERT_TRUE(table.LoadTxt("D:\\t.txt")) << c.name;
    // Items and Findings must come from the same load, since the warnings name entries by their
    // index in that table.
    EXPECT_EQ(ImportWarnings("D:\\t.txt", table.Items, table.Findings), c.lines) << c.name;
  }
}

}  // namespace
}  // namespace strforge
