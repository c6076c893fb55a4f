// The line for each failure, fed with the figures the table's operations
// really record.
#include "cli/failure_wording.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fsutil/path_style.h"
#include "test_memory_disk.h"

namespace strforge {
namespace {

using namespace std::string_literals;

// The low byte comes first, so 2048 becomes 00 08, and bits above the sixteenth are dropped. The
// braces pick the constructor that takes a list of characters, so a zero byte is kept and the
// result is two bytes long.
std::string Word(unsigned value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// A .tbl head: the count, then the offsets.
std::string Head(const std::vector<unsigned>& offsets) {
  // The count comes from the list itself, so it always agrees with the offsets that follow. A head
  // takes 2 + 2n bytes: with two offsets it is 6 bytes long, which is why the tables below that
  // load whole put their first entry at offset 6.
  std::string bytes = Word(static_cast<unsigned>(offsets.size()));
  for (unsigned offset : offsets) bytes += Word(offset);
  return bytes;
}

// The failure lines, each produced by a real operation on an in-memory disk,
// so that the figures the operations record are the ones the words need.
TEST(FailureWordingTest, FailureLinesFromTheOperations) {
  // The lambdas below capture both paths by reference, so these strings have to outlive the case
  // table.
  const std::string tbl = "D:\\game\\uitext.tbl", txt = "D:\\game\\uitext.txt";
  // Thirteen offsets make a head of 28 bytes, so the first one, 28, points just behind it. They
  // rise by one up to 38 at index 10; then 2048 stands at both 11 and 12, and that pair is the one
  // the expected line names.
  std::vector<unsigned> rising;
  for (unsigned i = 0; i < 11; ++i) rising.push_back(28 + i);
  rising.push_back(2048);
  rising.push_back(2048);

  // One scenario: run prepares the disk and the table and performs the operation, and line is the
  // whole text expected from the failure it throws. The name labels a mismatch in the test's
  // output.
  struct Case {
    const char* name;
    std::function<void(MemoryDisk&, TTblFile&)> run;
    std::string line;
  };
  const Case cases[] = {
      {"1: no file to load",
       [&](MemoryDisk&, TTblFile& t) { t.LoadTbl(tbl); },
       tbl + ": there is no file by that name to load, or it is a directory (code 1)"},
      {"1: the text file cannot be opened",
       [&](MemoryDisk& d, TTblFile& t) {
         d.AddFile(txt, "a");
         // The number set here reaches the line twice: once through the text the disk gives for
         // it, and once as the system error that FailureLine adds itself.
         d.FaultsAt(txt).open = 5;
         t.LoadTxt(txt);
       },
       txt + ": cannot open the text file for reading: error 5 (system error 5) (code 1)"},
      {"1: the text file reads short",
       [&](MemoryDisk& d, TTblFile& t) {
         d.AddFile(txt, std::string(2048, 'a'));
         // A limit without an error makes the read end early with no system error to report, so
         // the expected line has the two byte counts and nothing about a cause.
         d.FaultsAt(txt).read_limit = 1000;
         t.LoadTxt(txt);
       },
       txt + ": reading stopped after 1,000 of its 2,048 bytes (code 1)"},
      {"2: offsets not rising",
       [&](MemoryDisk& d, TTblFile& t) {
         // The filler brings the file to 3,028 bytes, so 2048 lies inside it and the size check
         // has no reason to fire; the repeated offset is the sole damage.
         d.AddFile(tbl, Head(rising) + std::string(3000, 'x'));
         t.LoadTbl(tbl);
       },
       tbl + ": offset 12 (2,048) is not greater than offset 11 (2,048); the file is damaged "
             "(code 2)"},
      {"2: offsets falling",
       [&](MemoryDisk& d, TTblFile& t) {
         // The file is 10 bytes long, 6 of head and 4 of text, so both 9 and 8 lie inside it and
         // just their order is wrong.
         d.AddFile(tbl, Head({9, 8}) + "abcd");
         t.LoadTbl(tbl);
       },
       tbl + ": offset 1 (8) is not greater than offset 0 (9); the file is damaged (code 2)"},
      {"3: offset at the file size",
       [&](MemoryDisk& d, TTblFile& t) {
         // Six bytes of head and three of text make 9, so offset 9 is the first value out of
         // range. The offsets do rise, which keeps this case apart from code 2.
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
         // A count of 3,000 needs 2 + 2 * 3,000 = 6,002 bytes, while the file has 2 + 1,998 =
         // 2,000. The filler is never judged as offsets, because the length is refused first.
         d.AddFile(tbl, Word(3000) + std::string(1998, 'x'));
         t.LoadTbl(tbl);
       },
       tbl + ": the file is 2,000 bytes long, shorter than the 6,002 bytes that its count "
             "(3,000 entries) and offsets take; the file is damaged (code 4)"},
      {"5: the file cannot be opened",
       [&](MemoryDisk& d, TTblFile& t) {
         // A sound table, with offset 4 inside its 5 bytes, so the failure can come from nothing
         // but the refused open.
         d.AddFile(tbl, Head({4}) + "a");
         d.FaultsAt(tbl).open = 32;
         t.LoadTbl(tbl);
       },
       tbl + ": cannot open the file for reading: error 32 (system error 32) (code 5)"},
      {"5: the count reads short",
       [&](MemoryDisk& d, TTblFile& t) {
         d.AddFile(tbl, Head({6, 7}) + "ab");
         // The limit falls in the middle of the two-byte count. The file's size is 8, enough for a
         // count, so this is a read that stopped (code 5) and not a file too short (code 4).
         d.FaultsAt(tbl).read_limit = 1;
         t.LoadTbl(tbl);
       },
       tbl + ": reading stopped after 1 of its 8 bytes (code 5)"},
      {"5: a read of the entries fails",
       [&](MemoryDisk& d, TTblFile& t) {
         d.AddFile(tbl, Head({6, 1000}) + std::string(2042, 'x'));
         // The head and the filler make 2,048 bytes. Stopping at 1,030 lets the head and the first
         // entry through and breaks off inside the second, which begins at 1,000.
         d.FaultsAt(tbl).read_limit = 1030;
         d.FaultsAt(tbl).read_error = 5;
         t.LoadTbl(tbl);
       },
       tbl + ": reading stopped after 1,030 of its 2,048 bytes: error 5 (system error 5) "
             "(code 5)"},
      {"6: the .tbl cannot be written",
       [&](MemoryDisk& d, TTblFile& t) {
         d.FaultsAt(tbl).replace = 13;
         // One entry is enough to keep this save apart from the table without entries, which ends
         // in code 7.
         t.Items = {"a"};
         t.SaveTbl(tbl);
       },
       tbl + ": cannot write the file: error 13 (system error 13) (code 6)"},
      // A directory a batch could not make is named with its own reason,
      // at the file that needed it.
      {"6: the .tbl's directory could not be made",
       [&](MemoryDisk&, TTblFile& t) {
         // The directory that failed is the parent of the one holding the file, and the line has
         // to name that directory rather than the file's own. The control byte 27 must come out
         // escaped in both paths.
         const DirectoryFailure missing{"D:\\game\\ro\x1b", 5};
         t.Items = {"a"};
         // The failure names the path given to this call, not the one given to EncodeTbl. The
         // directory's failure is passed by pointer and has to live until the call ends.
         t.SaveTblBytes("D:\\game\\ro\x1b\\sub\\uitext.tbl", t.EncodeTbl(tbl), &missing);
       },
       "D:\\game\\ro<27>\\sub\\uitext.tbl: cannot create the directory D:\\game\\ro<27>: "
       "error 5 (system error 5) (code 6)"},
      // Before the count of 0 is written.
      {"6: no directory for a table without entries",
       [&](MemoryDisk&, TTblFile& t) {
         const DirectoryFailure missing{"D:\\game\\out", 3};
         // The table has no entries, which alone would give code 7, but the missing directory is
         // reported first.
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
         // The s suffix keeps the bytes behind the leading NUL. A plain literal would end there,
         // and the case would turn into the empty file above.
         d.AddFile(txt, "\0abc"s);
         t.LoadTxt(txt);
       },
       txt + ": the text file begins with a NUL byte, so it holds no lines; there is nothing "
             "to import (code 7)"},
      {"7: UTF-16 big-endian text without a byte-order mark",
       [&](MemoryDisk& d, TTblFile& t) {
         // Each pair of bytes has its NUL first, through the line end and beyond, and that pattern
         // is what earns the longer wording about UTF-16.
         d.AddFile(txt, "\0N\0e\0w\0\r\0\n\0Q"s);
         t.LoadTxt(txt);
       },
       txt + ": the text file begins with a NUL byte, so it holds no lines: it looks like "
             "UTF-16 big-endian text (a NUL in every other byte), and the tool reads 8-bit "
             "bytes as they stand; save the file in the game's 8-bit code page, as it was "
             "exported (code 7)"},
      {"7: UTF-16 little-endian text with its byte-order mark",
       [&](MemoryDisk& d, TTblFile& t) {
         d.AddFile(txt, "\xFF\xFEN\0e\0w\0\r\0\n\0Q\0"s);
         t.LoadTxt(txt);
       },
       txt + ": the text file is UTF-16 little-endian text (it begins with the byte-order mark "
             "FF FE and line 1 has a NUL in every other byte), and the tool reads 8-bit bytes "
             "as they stand, so nothing was imported; save the file in the game's 8-bit code "
             "page, as it was exported (code 7)"},
      {"7: UTF-16 big-endian text with its byte-order mark",
       [&](MemoryDisk& d, TTblFile& t) {
         d.AddFile(txt, "\xFE\xFF\0N\0e\0w"s);
         t.LoadTxt(txt);
       },
       txt + ": the text file is UTF-16 big-endian text (it begins with the byte-order mark "
             "FE FF and line 1 has a NUL in every other byte), and the tool reads 8-bit bytes "
             "as they stand, so nothing was imported; save the file in the game's 8-bit code "
             "page, as it was exported (code 7)"},
      {"7: UTF-16 little-endian text without a byte-order mark",
       [&](MemoryDisk& d, TTblFile& t) {
         d.AddFile(txt, "N\0a\0m\0e\0"s);
         t.LoadTxt(txt);
       },
       txt + ": the text file is UTF-16 little-endian text (line 1 has a NUL in every other "
             "byte), and the tool reads 8-bit bytes as they stand, so nothing was imported; "
             "save the file in the game's 8-bit code page, as it was exported (code 7)"},
      {"7: a NUL, then a text that only starts like UTF-16",
       [&](MemoryDisk& d, TTblFile& t) {
         // The NULs alternate for six bytes and then stop at the space, so the pattern does not
         // hold for the line and the plain wording is used.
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
         try {
           // The throw is caught here just to look at the disk while it is still at hand, then
           // passed on so that the loop below can word it. Without the rethrow the case would read
           // as no failure.
           t.SaveTxtBytes("D:\\game\\out\\uitext.txt", t.EncodeTxt(), &missing);
         } catch (...) {
           std::string ignored;
           EXPECT_FALSE(d.Contents("D:\\game\\out\\uitext.txt", &ignored));
           throw;
         }
       },
       "D:\\game\\out\\uitext.txt: cannot create the directory D:\\game\\out: error 183 "
       "(system error 183) (code 8)"},
      // An empty table is still no failure of SaveTxt.
      {"8: no directory for a text file without entries",
       [&](MemoryDisk&, TTblFile& t) {
         const DirectoryFailure missing{"D:\\game\\out", 3};
         // With no entries the call returns false instead of throwing, even though a directory
         // failure is passed in, so the line keeps its starting value.
         EXPECT_FALSE(t.SaveTxtBytes(txt, t.EncodeTxt(), &missing));
       },
       "(no failure)"},
      {"9: an entry past 16-bit offsets",
       [&](MemoryDisk&, TTblFile& t) {
         t.Items = {std::string(70000, 'a'), "b", "c"};
         t.SaveTbl(tbl);
       },
       tbl + ": entry 1 (line 2) of 3 would begin at byte 70,008, past byte 65,535, the last "
             "that a 16-bit offset can name; nothing was written (code 9)"},
      {"9: a last entry too long",
       [&](MemoryDisk&, TTblFile& t) {
         // Entry 1 begins at byte 7, after a head of 6 and one letter, so its offset fits in 16
         // bits. Its own length is one byte over the limit, which is a separate check.
         t.Items = {"a", std::string(65536, 'b')};
         t.SaveTbl(tbl);
       },
       tbl + ": entry 1 (line 2), the last, is 65,536 bytes long, more than the 65,535 that "
             "the format holds in its last entry; nothing was written (code 9)"},
      {"10: a character the code page cannot hold",
       [&](MemoryDisk& d, TTblFile& t) {
         // Nine ASCII characters stand before the arrow, so it is in column 10. The literal is
         // split before the final e because that letter would otherwise be read as part of the
         // hexadecimal escape.
         d.AddFile(txt, "ok\r\nDas Moor \xE2\x86\x92 Gr\xC3\xBC\xC3\x9F" "e");
         // The code page has to be set before the load, since it decides whether the text is
         // converted at all.
         t.TxtCodePage = FindCodePage("1252");
         t.LoadTxt(txt);
       },
       txt + ": line 2, column 10: the character U+2192 (\xE2\x86\x92) is not in code page 1252 "
             "(windows-1252), so no byte of the table can stand for it, and nothing was "
             "imported; write the byte it stands for as <n>, or import with /cp: naming the "
             "code page that the game's release uses (code 10)"},
      {"10: a control character the code page cannot hold is not shown",
       [&](MemoryDisk& d, TTblFile& t) {
         d.AddFile(txt, "\xC2\x85");
         t.TxtCodePage = FindCodePage("1252");
         t.LoadTxt(txt);
       },
       txt + ": line 1, column 1: the character U+0085 is not in code page 1252 (windows-1252), "
             "so no byte of the table can stand for it, and nothing was imported; write the "
             "byte it stands for as <n>, or import with /cp: naming the code page that the "
             "game's release uses (code 10)"},
      {"10: bytes that are no UTF-8",
       [&](MemoryDisk& d, TTblFile& t) {
         d.AddFile(txt, "a\nb\xFC\xE2\x80");
         t.TxtCodePage = FindCodePage("866");
         t.LoadTxt(txt);
       },
       txt + ": line 2, column 2: the byte FC is not UTF-8, which the text file must be to be "
             "read through code page 866 (ibm866), so nothing was imported; save the file as "
             "UTF-8, or import it without /cp: if it holds the game's 8-bit bytes as they stand "
             "(code 10)"},
      {"10: half a surrogate pair in UTF-16",
       [&](MemoryDisk& d, TTblFile& t) {
         // With a code page set, UTF-16 is decoded instead of being refused with code 7. The last
         // two bytes are the unit D83D, a high surrogate with nothing after it, and the message
         // shows them in file order.
         d.AddFile(txt, "\xFF\xFE" "a\0\r\0\n\0b\0\x3D\xD8"s);
         t.TxtCodePage = FindCodePage("utf-8");
         t.LoadTxt(txt);
       },
       txt + ": line 2, column 2: the UTF-16 text holds 3D D8, half of a surrogate pair without "
             "its other half, or one byte at its end, so nothing was imported; save the file "
             "again as UTF-8 (code 10)"},
      {"a hook that stops the load",
       [&](MemoryDisk& d, TTblFile& t) {
         d.AddFile(tbl, Head({6, 7}) + "abc");
         // The table itself is sound, so the failure comes from the hook alone. RaiseTblError is
         // given a code and no path, which is why the expected line begins with a bare colon.
         t.OnLoadTbl = {[](void*, TTblFile& table, uint32_t) { table.RaiseTblError(4); },
                        nullptr};
         t.LoadTbl(tbl);
       },
       ": the table's user raised this failure (code 4)"},
  };
  // A new disk and table for each case keep injected faults, entries, the code page and the hook
  // from reaching the next one.
  for (const Case& c : cases) {
    MemoryDisk disk(WindowsPaths());
    disk.AddDirectory("D:\\game");
    TTblFile table(disk);
    // An operation that throws nothing leaves this text in place, so a failure that was expected
    // but did not happen shows up as a mismatch.
    std::string line = "(no failure)";
    try {
      c.run(disk, table);
    } catch (const TblException& e) {
      const TblFailure& f = e.Failure;
      // The disk is asked for a text just when there is an error number; zero means that the
      // system reported none. The text is fetched here because FailureLine has no access to the
      // disk.
      line = FailureLine(f, f.sys_error ? disk.ErrorText(f.sys_error) : std::string());
      // The exception carries its code twice, and the two must agree.
      EXPECT_EQ(f.code, e.ErrorCode) << c.name;
    }
    EXPECT_EQ(line, c.line) << c.name;
  }
}

// Line breaks are treated in two ways: in a path they are escaped, so the name stays exact, while
// in the system's message they become a space, or vanish at its end.
TEST(FailureWordingTest, FailureLineKeepsToOneLine) {
  TblFailure f{
      .code = kTblCannotOpen, .step = TblStep::kLoadTblOpen, .path = "D:\\a\r\nb.tbl"};
  // A system's message may run over lines; a failure may carry no error.
  f.sys_error = 32;
  EXPECT_EQ(FailureLine(f, "The file is in use.\r\nTry later.\r\n"),
            "D:\\a<13><10>b.tbl: cannot open the file for reading: The file is in use. Try "
            "later. (system error 32) (code 5)");
  // With no error number, both the system's text and the bracketed number drop out, along with the
  // colon before them.
  f.sys_error = 0;
  EXPECT_EQ(FailureLine(f, ""), "D:\\a<13><10>b.tbl: cannot open the file for reading (code 5)");
}

// A save refused before it wrote, and memory exhausted: the files they are
// about, each named in full and escaped.
TEST(FailureWordingTest, RefusalsAndMemoryNameTheirFiles) {
  // The path has a trailing dot that the source lacks. Windows ignores such a dot, so both spell
  // one file, and the line shows each spelling as it was given.
  TblFailure own{.code = kTblCannotWriteTxt, .step = TblStep::kSaveRefused,
                 .path = "D:\\game\\a.tbl."};
  // For a refused save the reason is a ready-made text stored in the failure; FailureLine puts the
  // path before it and the code after it.
  own.refusal = SaveOverSourceRefusal("D:\\game\\a.tbl");
  EXPECT_EQ(FailureLine(own, ""),
            "D:\\game\\a.tbl.: the destination is the source file itself "
            "(\"D:\\game\\a.tbl\"), which the save would destroy; nothing was written (code 8)");
  TblFailure twice{.code = kTblCannotWrite, .step = TblStep::kSaveRefused,
                   .path = "D:\\out\\MENU.TBL"};
  // The first argument is the source already converted and the second the one now refused.
  // Swapping them would blame the wrong file.
  twice.refusal = WrittenBeforeRefusal("D:\\in\\Menu.tbl.txt", "D:\\in\\MENU\x1b.TBL.txt");
  EXPECT_EQ(FailureLine(twice, ""),
            "D:\\out\\MENU.TBL: this run has already written this file, converted from "
            "\"D:\\in\\Menu.tbl.txt\"; converting \"D:\\in\\MENU<27>.TBL.txt\" over it would "
            "lose that, so nothing was written (code 6)");
  // This line is built from the path alone, without a TblFailure, so it ends with no code.
  EXPECT_EQ(OutOfMemoryLine("D:\\big\n.txt"),
            "D:\\big<10>.txt: there is not enough memory to convert this file");
}

}  // namespace
}  // namespace strforge
