// The diagnostics: the checks behind the warnings, the warning lines, and
// the line for each failure, fed with the figures the table's operations
// really record.
#include "cli/convert.h"
#include "cli/diagnostics.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fsutil/path_style.h"
#include "tbl/codec.h"
#include "test_memory_disk.h"

namespace strforge {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

// Ties FindEscapeText to DecodeText: a position must be reported exactly when decoding would
// change the text. If the two drifted apart, a warning would be missing for an entry that changes,
// or given for one that does not.
TEST(DiagnosticsTest, EscapeTextIsExactlyWhatDecodeTextChanges) {
  struct Case {
    std::string text;
    size_t at;  // npos: none
    // Counts the angle brackets too, so "<65>" is 4 long and "<255>" is 5.
    size_t length;
  };
  const size_t none = std::string::npos;
  // The nested cases fix which escape is found. In "<1<48>>" the outer brackets hold no plain
  // number, so the inner escape at offset 2 is reported; byte 48 is the digit 0, and decoding it
  // spells a new "<10>".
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
    // Without an escape there is no length to compare, so such a case leaves the value open.
    if (c.at != none) {
      EXPECT_EQ(length, c.length) << c.text;
    }
    // The import's warning stands for "SaveTbl writes other bytes".
    EXPECT_EQ(c.at != none, DecodeText(c.text) != c.text) << c.text;
  }
}

TEST(DiagnosticsTest, Pieces) {
  // 999 and 1000 sit on either side of the first comma, and 1234567 needs two. The figures in the
  // warning and failure lines further down are written in this form.
  const std::pair<uint64_t, std::string> numbers[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {2048, "2,048"},
      {65535, "65,535"}, {1234567, "1,234,567"}};
  for (const auto& [n, text] : numbers) EXPECT_EQ(Grouped(n), text);

  // A name cannot break the line or steer the terminal.
  EXPECT_EQ(PrintablePath("D:\\a\nb\x1b[2J\x7f.tbl"), "D:\\a<10>b<27>[2J<127>.tbl");
  // Bytes from 0x80 up pass through a path as they are, so a UTF-8 name stays readable. Excerpt
  // differs here: it writes the byte 0xA0 of an entry as "<160>".
  EXPECT_EQ(PrintablePath("/data/voil\xc3\xa0.tbl"), "/data/voil\xc3\xa0.tbl");
}

// Excerpt gets the raw entry with the offset and length of the escape text in it, and keeps up to
// twenty bytes of context on each side. The context is measured after control bytes are written as
// escapes, and "..." marks a side that was cut.
TEST(DiagnosticsTest, ExcerptIsTheTxtFormCutBetweenWholeEscapes) {
  struct Case {
    std::string entry;
    size_t at, length;
    std::string excerpt;
  };
  // Thirty bytes are more than the context on either side, so the case built from these must be
  // cut at both ends.
  const std::string a30(30, 'a'), b30(30, 'b');
  // In the case of ten 0x01 bytes each one is written as "<1>", three bytes long. Six of them take
  // 18 of the twenty bytes and a seventh would need 21, so the cut falls after six and no escape
  // is split.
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

// One row for both warning tests below: the entries of a table as they stand in memory, and the
// full lines expected for them, in order.
struct WarningCase {
  const char* name;
  Lines items;
  // Compared as a whole, so an extra, missing or reordered line fails the case; an empty list
  // means that no warning may be given.
  Lines lines;
};

// Looks for what an export followed by an import would not give back: text that already looks like
// an escape, and an empty last entry. The entries are passed in directly, so no file is involved.
TEST(DiagnosticsTest, ExportWarnings) {
  const std::string w = "D:\\t.tbl: warning: ";
  // An entry's line is its index plus one. In the case with a count, entries 0, 1, 3, 4 and 5 hold
  // escape text: the first three get a line each, and the other two share one that names the last
  // of them. An entry that is nothing but the escape is not quoted again as context.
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

// Covers the warnings that follow from the entries alone: text that the writer would decode a
// second time, and empty entries, which make two offsets equal or put the last offset at the file
// size. Warnings about the raw bytes of a text file are tested separately, through a real load.
TEST(DiagnosticsTest, ImportWarnings) {
  const std::string w = "D:\\t.txt: warning: ";
  // Indices run from 0 to 1236, so entry 1234 is not the last one and its warning must name two
  // neighbouring offsets, not the file size. Four digits make the grouping of the figures visible.
  Lines long_table(1237, "x");
  long_table[1234] = "";
  // In the case of seven entries, 1 to 5 are empty and share one cap: three lines, then a count of
  // 2. Entry 0 with its escape text and entry 6, empty but last, are different kinds, so each
  // still gets its own line although the cap was reached.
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
    // Default findings stand for a text file with nothing to remark on, which leaves only the
    // warnings drawn from the entries.
    EXPECT_EQ(ImportWarnings("D:\\t.txt", c.items, TxtFindings()), c.lines) << c.name;
  }
}

// Through a real load, so that the findings are the ones LoadTxt makes.
TEST(DiagnosticsTest, ImportWarningsAboutTheBytesOfTheFile) {
  const std::string w = "D:\\t.txt: warning: ";
  // Widens plain ASCII to UTF-16 by pairing each byte with a NUL, after it for little-endian and
  // before it for big-endian. It adds no byte-order mark; the cases that need one put it in front
  // themselves.
  const auto utf16 = [](std::string_view text, bool little) {
    std::string bytes;
    // The braces build a string of exactly two bytes. With parentheses the first argument would be
    // taken as a repeat count.
    for (char c : text) bytes += little ? std::string{c, '\0'} : std::string{'\0', c};
    return bytes;
  };
  // The tail shared by the lines about a lone LF; each case puts the entry and line numbers in
  // front. The same is done with the texts below, so that a case shows only what differs.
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
  const std::string own_page = "; save the file in the game's 8-bit code page, as it was exported";
  struct Case {
    const char* name;
    // The raw bytes of the file. A literal with a NUL in it needs the s suffix, since a plain one
    // would be cut at the first NUL when converted to a string.
    std::string file;
    Lines lines;
  };
  // The byte counts in the lines include the NUL when it cuts a line short, but not when it ends
  // the text: "Opt\0ions" drops 5 bytes, while "\0rest" leaves 4 unread. The literal "\xFE\xFF"
  // "ab" is split because a and b are hex digits and would otherwise be read as part of the
  // escape.
  const Case cases[] = {
      {"as exported", "New Game\r\nCaf\xE9<9>%d\r\n<0>\xA0\xFF", {}},
      {"line ends turned into LF", "New Game\nLoad Game\nQuit\n",
       {w + "the file holds line feeds (LF) but not a single CR: its line ends were turned into "
            "LF, so it reads as one entry of 3 lines, LF bytes and all; give it back CR LF line "
            "ends, which an export writes between entries"}},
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
      {"UTF-8 byte-order mark", "\xEF\xBB\xBFNew Game\r\nb",
       {w + "the file begins with EF BB BF, the byte-order mark of UTF-8, and the tool reads "
            "8-bit bytes as they stand: entry 0 (line 1) gets these 3 bytes in front of its "
            "text; harmless if the game's own text begins so, otherwise save the file without a "
            "byte-order mark"}},
      {"UTF-16 byte-order mark before 8-bit text", "\xFE\xFF" "ab",
       {w + "the file begins with FE FF, the byte-order mark of UTF-16 big-endian, and the tool "
            "reads 8-bit bytes as they stand: entry 0 (line 1) gets these 2 bytes in front of "
            "its text; harmless if the game's own text begins so, otherwise save the file "
            "without a byte-order mark"}},
      {"UTF-16LE with its mark", "\xFF\xFE" + utf16("New Game\r\nQuit\r\n", true),
       {w + "the file is UTF-16 little-endian text (it begins with the byte-order mark FF FE "
            "and line 1 has a NUL in every other byte), and the tool reads 8-bit bytes as they "
            "stand: the first NUL cuts line 1 short and the one at the start of line 2 ends the "
            "text, so the table gets 1 entry" + own_page}},
      {"UTF-16BE with its mark", "\xFE\xFF" + utf16("New Game\r\nQuit", false),
       {w + "the file is UTF-16 big-endian text (it begins with the byte-order mark FE FF and "
            "line 1 has a NUL in every other byte), and the tool reads 8-bit bytes as they "
            "stand: the first NUL cuts line 1 short and the one at the start of line 2 ends the "
            "text, so the table gets 1 entry" + own_page}},
      {"UTF-16LE of one line without a mark", utf16("Name", true),
       {w + "the file is UTF-16 little-endian text (line 1 has a NUL in every other byte), and "
            "the tool reads 8-bit bytes as they stand: the first NUL cuts line 1 short, so the "
            "table gets 1 entry" + own_page}},
      // As many as the cap: no count line.
      {"replacement characters",
       "Caf\xEF\xBF\xBD du Port\r\nok\r\nd\xEF\xBF\xBDj\xEF\xBF\xBD\r\n\xEF\xBF\xBD",
       {w + "entry 0 (line 1)" + fffd, w + "entry 2 (line 3)" + fffd,
        w + "entry 3 (line 4)" + fffd}},
      {"every kind in its order, then the entries' own",
       "\xEF\xBB\xBFx\r\n\r\ny\nz\0q\r\nw\xEF\xBF\xBD\r\n\0tail"s,
       {w + "the file begins with EF BB BF, the byte-order mark of UTF-8, and the tool reads "
            "8-bit bytes as they stand: entry 0 (line 1) gets these 3 bytes in front of its "
            "text; harmless if the game's own text begins so, otherwise save the file without a "
            "byte-order mark",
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
  for (const Case& c : cases) {
    // A new disk and table for each case, so that no entries or findings carry over from the one
    // before.
    MemoryDisk disk(WindowsPaths());
    disk.AddFile("D:\\t.txt", c.file);
    TTblFile table(disk);
    // The findings mean something only after a load that succeeded, so a failure here ends the
    // whole test instead of comparing leftovers.
    ASSERT_TRUE(table.LoadTxt("D:\\t.txt")) << c.name;
    // Entries and findings come from the same load; the lines about the file's bytes are expected
    // before those about empty entries.
    EXPECT_EQ(ImportWarnings("D:\\t.txt", table.Items, table.Findings), c.lines) << c.name;
  }
}

// Writes the low 16 bits of a value, low byte first: 3000 is 0x0BB8 and becomes B8 0B. Anything
// above 65535 would lose its upper bits.
std::string Word(unsigned value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// A .tbl head: the count, then the offsets.
std::string Head(const std::vector<unsigned>& offsets) {
  // The count is taken from the list, so a head is 2 bytes plus 2 for each offset: Head({6, 9}) is
  // 6 bytes long, and its first offset points just past it.
  std::string bytes = Word(static_cast<unsigned>(offsets.size()));
  for (unsigned offset : offsets) bytes += Word(offset);
  return bytes;
}

// The failure lines, each produced by a real operation on an in-memory disk,
// so that the figures the operations record are the ones the words need.
TEST(DiagnosticsTest, FailureLinesFromTheOperations) {
  const std::string tbl = "D:\\game\\uitext.tbl", txt = "D:\\game\\uitext.txt";
  // Thirteen offsets in the end: 28 to 38, then 2048 twice. Their head takes 2 + 13 * 2 = 28
  // bytes, which is where the first offset points, so the repeated 2048 is the only thing wrong
  // with them.
  std::vector<unsigned> rising;
  for (unsigned i = 0; i < 11; ++i) rising.push_back(28 + i);
  rising.push_back(2048);
  rising.push_back(2048);

  struct Case {
    const char* name;
    // Sets up the disk and the table and performs the one operation under test. The TblException
    // it throws is left to the loop at the end, which turns it into a line.
    std::function<void(MemoryDisk&, TTblFile&)> run;
    // The whole expected line, or "(no failure)" when the operation must return without throwing.
    std::string line;
  };
  // The number at the start of a name is the failure code expected at the end of its line. The
  // operations run on real input with faults set on the in-memory disk, so a figure that an
  // operation forgets to record shows up as a wrong line.
  const Case cases[] = {
      {"1: no file to load",
       [&](MemoryDisk&, TTblFile& t) { t.LoadTbl(tbl); },
       tbl + ": there is no file by that name to load, or it is a directory (code 1)"},
      {"1: the text file cannot be opened",
       [&](MemoryDisk& d, TTblFile& t) {
         d.AddFile(txt, "a");
         // The file is there, but opening it fails with this error, which sets the case apart from
         // a missing file although both end in code 1.
         d.FaultsAt(txt).open = 5;
         t.LoadTxt(txt);
       },
       txt + ": cannot open the text file for reading: error 5 (system error 5) (code 1)"},
      {"1: the text file reads short",
       [&](MemoryDisk& d, TTblFile& t) {
         d.AddFile(txt, std::string(2048, 'a'));
         // The read stops early without an error number, so the line gives only the two byte
         // counts and no system message.
         d.FaultsAt(txt).read_limit = 1000;
         t.LoadTxt(txt);
       },
       txt + ": reading stopped after 1,000 of its 2,048 bytes (code 1)"},
      {"2: offsets not rising",
       [&](MemoryDisk& d, TTblFile& t) {
         // The file is 28 + 3000 = 3028 bytes long, so offset 2048 lies inside it and only the
         // rising order is broken.
         d.AddFile(tbl, Head(rising) + std::string(3000, 'x'));
         t.LoadTbl(tbl);
       },
       tbl + ": offset 12 (2,048) is not greater than offset 11 (2,048); the file is damaged "
             "(code 2)"},
      {"2: offsets falling",
       [&](MemoryDisk& d, TTblFile& t) {
         // The file has 6 + 4 = 10 bytes, so both offsets lie within it and the falling order
         // alone is reported.
         d.AddFile(tbl, Head({9, 8}) + "abcd");
         t.LoadTbl(tbl);
       },
       tbl + ": offset 1 (8) is not greater than offset 0 (9); the file is damaged (code 2)"},
      {"3: offset at the file size",
       [&](MemoryDisk& d, TTblFile& t) {
         // The size is 6 + 3 = 9, equal to the last offset. An offset must be smaller than the
         // size, so equality already fails.
         d.AddFile(tbl, Head({6, 9}) + "abc");
         t.LoadTbl(tbl);
       },
       tbl + ": offset 1 (9) is not smaller than the file size (9); the file is damaged "
             "(code 3)"},
      {"4: empty file",
       [&](MemoryDisk& d, TTblFile& t) {
         d.AddFile(tbl, "");
         t.LoadTbl(tbl);
       },
       tbl + ": the file is empty, too short to hold the count of entries (2 bytes); the "
             "file is damaged (code 4)"},
      {"4: one byte",
       [&](MemoryDisk& d, TTblFile& t) {
         d.AddFile(tbl, "\x05");
         t.LoadTbl(tbl);
       },
       tbl + ": the file is 1 byte long, too short to hold the count of entries (2 bytes); "
             "the file is damaged (code 4)"},
      {"4: shorter than its offsets",
       [&](MemoryDisk& d, TTblFile& t) {
         // The file has 2 + 1998 = 2000 bytes, while a count of 3000 asks for 2 + 3000 * 2 = 6002
         // before any entry begins.
         d.AddFile(tbl, Word(3000) + std::string(1998, 'x'));
         t.LoadTbl(tbl);
       },
       tbl + ": the file is 2,000 bytes long, shorter than the 6,002 bytes that its count "
             "(3,000 entries) and offsets take; the file is damaged (code 4)"},
      {"5: the file cannot be opened",
       [&](MemoryDisk& d, TTblFile& t) {
         d.AddFile(tbl, Head({4}) + "a");
         d.FaultsAt(tbl).open = 32;
         t.LoadTbl(tbl);
       },
       tbl + ": cannot open the file for reading: error 32 (system error 32) (code 5)"},
      {"5: the count reads short",
       [&](MemoryDisk& d, TTblFile& t) {
         d.AddFile(tbl, Head({6, 7}) + "ab");
         // One byte is not even the whole count. The file on the disk has 8 bytes, so this is a
         // failed read with code 5, not a file too short with code 4.
         d.FaultsAt(tbl).read_limit = 1;
         t.LoadTbl(tbl);
       },
       tbl + ": reading stopped after 1 of its 8 bytes (code 5)"},
      {"5: a read of the entries fails",
       [&](MemoryDisk& d, TTblFile& t) {
         // The file is 6 + 2042 = 2048 bytes long and its second entry starts at 1000. The limit
         // of 1030 thus lets the head and the first entry through and stops the read inside the
         // last entry.
         d.AddFile(tbl, Head({6, 1000}) + std::string(2042, 'x'));
         d.FaultsAt(tbl).read_limit = 1030;
         // With an error number set as well, the line names the system error after the byte
         // counts.
         d.FaultsAt(tbl).read_error = 5;
         t.LoadTbl(tbl);
       },
       tbl + ": reading stopped after 1,030 of its 2,048 bytes: error 5 (system error 5) "
             "(code 5)"},
      {"6: the .tbl cannot be written",
       [&](MemoryDisk& d, TTblFile& t) {
         d.FaultsAt(tbl).replace = 13;
         t.Items = {"a"};
         t.SaveTbl(tbl);
       },
       tbl + ": cannot write the file: error 13 (system error 13) (code 6)"},
      // A directory a batch could not make is named with its own reason,
      // at the file that needed it.
      {"6: the .tbl's directory could not be made",
       [&](MemoryDisk&, TTblFile& t) {
         const DirectoryFailure missing{"D:\\game\\ro\x1b", 5};
         t.Items = {"a"};
         // The table is encoded first and saved in a second step, which is told of the directory
         // that could not be made. The line starts with the path given to this save, not the one
         // given to EncodeTbl, and escapes the control byte in both names.
         t.SaveTblBytes("D:\\game\\ro\x1b\\sub\\uitext.tbl", t.EncodeTbl(tbl), &missing);
       },
       "D:\\game\\ro<27>\\sub\\uitext.tbl: cannot create the directory D:\\game\\ro<27>: "
       "error 5 (system error 5) (code 6)"},
      // Before the count of 0 is written.
      {"6: no directory for a table without entries",
       [&](MemoryDisk&, TTblFile& t) {
         // The table has no entries, which on its own would be code 7. The missing directory must
         // win and give code 6, since the file with the count of 0 cannot be written either.
         const DirectoryFailure missing{"D:\\game\\out", 3};
         t.SaveTblBytes(tbl, t.EncodeTbl(tbl), &missing);
       },
       tbl + ": cannot create the directory D:\\game\\out: error 3 (system error 3) (code 6)"},
      {"7: an empty text file",
       [&](MemoryDisk& d, TTblFile& t) {
         d.AddFile(txt, "");
         t.LoadTxt(txt);
       },
       txt + ": the text file is empty; there is nothing to import (code 7)"},
      {"7: a text file that begins with NUL",
       [&](MemoryDisk& d, TTblFile& t) {
         d.AddFile(txt, "\0abc"s);
         t.LoadTxt(txt);
       },
       txt + ": the text file begins with a NUL byte, so it holds no lines; there is nothing "
             "to import (code 7)"},
      {"7: UTF-16 big-endian text without a byte-order mark",
       [&](MemoryDisk& d, TTblFile& t) {
         // A NUL stands before each character right to the end of the file, which is what earns
         // the hint about UTF-16.
         d.AddFile(txt, "\0N\0e\0w\0\r\0\n\0Q"s);
         t.LoadTxt(txt);
       },
       txt + ": the text file begins with a NUL byte, so it holds no lines: it looks like "
             "UTF-16 big-endian text (a NUL in every other byte), and the tool reads 8-bit "
             "bytes as they stand; save the file in the game's 8-bit code page, as it was "
             "exported (code 7)"},
      {"7: a NUL, then a text that only starts like UTF-16",
       [&](MemoryDisk& d, TTblFile& t) {
         // The pattern holds for the first six bytes and then breaks at " Game", so the line must
         // not suggest UTF-16.
         d.AddFile(txt, "\0N\0e\0w Game"s);
         t.LoadTxt(txt);
       },
       txt + ": the text file begins with a NUL byte, so it holds no lines; there is nothing "
             "to import (code 7)"},
      {"7: a table without entries",
       [&](MemoryDisk&, TTblFile& t) { t.SaveTbl(tbl); },
       tbl + ": the table has no entries; the file holds only a count of 0 (code 7)"},
      {"8: the text file cannot be written",
       [&](MemoryDisk& d, TTblFile& t) {
         d.FaultsAt(txt).replace = 2;
         t.Items = {"a"};
         t.SaveTxt(txt);
       },
       txt + ": cannot write the text file: error 2 (system error 2) (code 8)"},
      {"8: the text file's directory could not be made",
       [&](MemoryDisk& d, TTblFile& t) {
         d.AddDirectory("D:\\game\\out");  // there now: the save still writes nothing
         const DirectoryFailure missing{"D:\\game\\out", 183};
         t.Items = {"a"};
         // Caught here only to look at the disk while it is still in reach, before the failure
         // goes on to the loop.
         try {
           t.SaveTxtBytes("D:\\game\\out\\uitext.txt", t.EncodeTxt(), &missing);
         } catch (...) {
           std::string ignored;
           // No file may have been left behind, even though the directory exists by now.
           EXPECT_FALSE(d.Contents("D:\\game\\out\\uitext.txt", &ignored));
           // Passes on the same exception, so the loop still finds the recorded failure in it.
           throw;
         }
       },
       "D:\\game\\out\\uitext.txt: cannot create the directory D:\\game\\out: error 183 "
       "(system error 183) (code 8)"},
      // An empty table is still no failure of SaveTxt.
      {"8: no directory for a text file without entries",
       [&](MemoryDisk&, TTblFile& t) {
         const DirectoryFailure missing{"D:\\game\\out", 3};
         // With no entries the save reports false instead of throwing, even when a missing
         // directory is handed to it. SaveTblBytes throws in the same situation.
         EXPECT_FALSE(t.SaveTxtBytes(txt, t.EncodeTxt(), &missing));
       },
       "(no failure)"},
      {"9: an entry past 16-bit offsets",
       [&](MemoryDisk&, TTblFile& t) {
         // The head for three entries is 2 + 3 * 2 = 8 bytes, so entry 1 would begin at 8 + 70000
         // = 70008. The long entry itself starts in range; the one after it is the first that no
         // offset can reach.
         t.Items = {std::string(70000, 'a'), "b", "c"};
         t.SaveTbl(tbl);
       },
       tbl + ": entry 1 (line 2) of 3 would begin at byte 70,008, past byte 65,535, the last "
             "that a 16-bit offset can name; nothing was written (code 9)"},
      {"9: a last entry too long",
       [&](MemoryDisk&, TTblFile& t) {
         // The last entry begins at 6 + 1 = 7, well in range, so only its own length is at fault,
         // one byte over the limit.
         t.Items = {"a", std::string(65536, 'b')};
         t.SaveTbl(tbl);
       },
       tbl + ": entry 1 (line 2), the last, is 65,536 bytes long, more than the 65,535 that "
             "the format holds in its last entry; nothing was written (code 9)"},
      {"a hook that stops the load",
       [&](MemoryDisk& d, TTblFile& t) {
         d.AddFile(tbl, Head({6, 7}) + "abc");
         // The file is well formed, so the load fails only because the hook raises a code itself.
         // The hook names no file, which is why the expected line begins with a bare colon.
         t.OnLoadTbl = {[](void*, TTblFile& table, uint32_t) { table.RaiseTblError(4); },
                        nullptr};
         t.LoadTbl(tbl);
       },
       ": the table's user raised this failure (code 4)"},
  };
  for (const Case& c : cases) {
    MemoryDisk disk(WindowsPaths());
    // The directory that the paths of most cases lie in; cases that need a file or another
    // directory add it themselves.
    disk.AddDirectory("D:\\game");
    TTblFile table(disk);
    // Stays as it is when the operation throws nothing, so an expected failure that never comes is
    // reported as a mismatch too.
    std::string line = "(no failure)";
    try {
      c.run(disk, table);
    } catch (const TblException& e) {
      const TblFailure& f = e.Failure;
      // The disk is asked for a message only when an error number was recorded; otherwise the text
      // stays empty and the line leaves that part out.
      line = FailureLine(f, f.sys_error ? disk.ErrorText(f.sys_error) : std::string());
      // The exception carries its code twice, and the two must agree for callers that read only
      // one of them.
      EXPECT_EQ(f.code, e.ErrorCode) << c.name;
    }
    EXPECT_EQ(line, c.line) << c.name;
  }
}

// Line breaks can come in by two ways and are treated differently: those in a path become escapes,
// so the name stays exact, while those in a system message become spaces, and the ones at its end
// are dropped.
TEST(DiagnosticsTest, FailureLineKeepsToOneLine) {
  TblFailure f{
      .code = kTblCannotOpen, .step = TblStep::kLoadTblOpen, .path = "D:\\a\r\nb.tbl"};
  // A system's message may run over lines; a failure may carry no error.
  f.sys_error = 32;
  EXPECT_EQ(FailureLine(f, "The file is in use.\r\nTry later.\r\n"),
            "D:\\a<13><10>b.tbl: cannot open the file for reading: The file is in use. Try "
            "later. (system error 32) (code 5)");
  // Without an error number both the message and the "(system error ...)" part disappear, leaving
  // no empty brackets or stray colon.
  f.sys_error = 0;
  EXPECT_EQ(FailureLine(f, ""), "D:\\a<13><10>b.tbl: cannot open the file for reading (code 5)");
}

// A save refused before it wrote, and memory exhausted: the files they are
// about, each named in full and escaped.
TEST(DiagnosticsTest, RefusalsAndMemoryNameTheirFiles) {
  // The trailing dot makes this path differ from the source in spelling only, as Windows drops
  // such a dot. The line therefore shows both names, or the reader could not see why they count as
  // one file.
  TblFailure own{.code = kTblCannotWriteTxt, .step = TblStep::kSaveRefused,
                 .path = "D:\\game\\a.tbl."};
  own.refusal = SaveOverSourceRefusal("D:\\game\\a.tbl");
  EXPECT_EQ(FailureLine(own, ""),
            "D:\\game\\a.tbl.: the destination is the source file itself "
            "(\"D:\\game\\a.tbl\"), which the save would destroy; nothing was written (code 8)");
  TblFailure twice{.code = kTblCannotWrite, .step = TblStep::kSaveRefused,
                   .path = "D:\\out\\MENU.TBL"};
  // The first name is the source already converted and the second the one refused now; swapping
  // them would blame the wrong file. The control byte in the second shows that names inside a
  // refusal are escaped as well.
  twice.refusal = WrittenBeforeRefusal("D:\\in\\Menu.tbl.txt", "D:\\in\\MENU\x1b.TBL.txt");
  EXPECT_EQ(FailureLine(twice, ""),
            "D:\\out\\MENU.TBL: this run has already written this file, converted from "
            "\"D:\\in\\Menu.tbl.txt\"; converting \"D:\\in\\MENU<27>.TBL.txt\" over it would "
            "lose that, so nothing was written (code 6)");
  // Built from the path alone, with no failure record and no code at the end, but with the same
  // escaping of the name.
  EXPECT_EQ(OutOfMemoryLine("D:\\big\n.txt"),
            "D:\\big<10>.txt: there is not enough memory to convert this file");
}

}  // namespace
}  // namespace strforge
