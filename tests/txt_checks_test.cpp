// What LoadTxt notes about the bytes of a .txt file that an export never
// writes there: each pattern at the start, in the middle and at the end of
// a file, across the pieces the file is read in, and never in a file that
// an export wrote.
#include "tbl/txt_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tbl/tbl_file.h"
#include "tbl/txt_format.h"
#include "test_memory_disk.h"

namespace strforge {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

// The findings in short words, to compare them as a whole.
Lines Describe(const TxtFindings& f) {
  Lines said;
  const auto sightings = [&](const char* kind, const TxtSightings& s) {
    for (uint64_t i = 0; i < s.count && i < TxtSightings::kKept; ++i) {
      std::string line = std::string(kind) + " in line " + std::to_string(s.first[i].line);
      // A byte count of 0 is left out: lone LF and U+FFFD sightings are expected without one,
      // while a NUL's sighting says how many bytes were dropped.
      if (s.first[i].bytes) line += ", " + std::to_string(s.first[i].bytes) + " bytes";
      said.push_back(line);
    }
    if (s.count > TxtSightings::kKept) {
      said.push_back(std::string(kind) + " in " + std::to_string(s.count) + " lines, the last " +
                     std::to_string(s.last_line));
    }
  };
  // Both arrays are indexed by the enumerator's value, so their words have to keep the order of
  // TxtBom and TxtUtf16.
  const char* const boms[] = {"", "UTF-8 mark", "UTF-16LE mark", "UTF-16BE mark"};
  const char* const utf16[] = {"", "UTF-16LE", "UTF-16BE"};
  if (f.bom != TxtBom::kNone) said.push_back(boms[static_cast<int>(f.bom)]);
  if (f.utf16 != TxtUtf16::kNone) said.push_back(utf16[static_cast<int>(f.utf16)]);
  sightings("lone LF", f.lone_lf);
  if (f.lf_only_lines) said.push_back("LF only, " + std::to_string(f.lf_only_lines) + " lines");
  sightings("NUL", f.nul_in_line);
  if (f.nul_end_line) {
    said.push_back("ends at line " + std::to_string(f.nul_end_line) + ", " +
                   std::to_string(f.unread) + " unread");
  }
  sightings("U+FFFD", f.replacement);
  return said;
}

// UTF-16 of ASCII text, low byte first or high byte first.
std::string Utf16(std::string_view text, bool little) {
  std::string bytes;
  for (char c : text) {
    bytes += little ? c : '\0';
    bytes += little ? '\0' : c;
  }
  return bytes;
}

// What the load of `file` found; UTF-16 text is found, then refused.
TxtFindings Load(const std::string& file) {
  MemoryDisk disk(PosixPaths());
  disk.AddFile("/a.txt", file);
  TTblFile table(disk);
  // kRaised stands for a load that threw nothing, so one comparison covers both outcomes: no
  // UTF-16 and no exception, or UTF-16 refused at its own step.
  TblStep refused = TblStep::kRaised;
  try {
    table.LoadTxt("/a.txt");
  } catch (const TblException& e) {
    refused = e.Failure.step;
  }
  EXPECT_EQ(refused, table.Findings.utf16 == TxtUtf16::kNone ? TblStep::kRaised
                                                              : TblStep::kLoadTxtUtf16Text);
  // The size is that of the whole file, also where a NUL ended the text early or the load was
  // refused.
  EXPECT_EQ(table.Findings.file_size, file.size());
  return table.Findings;
}

struct Case {
  const char* name;
  std::string file;
  Lines found;
};

void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Describe(Load(c.file)), c.found);
  }
}

TEST(TxtChecksTest, LineFeedsNotRightAfterACr) {
  Check({
      {"at the start", "\nab\r\ncd", {"lone LF in line 0"}},
      {"in the middle", "ab\r\nc\nd\r\nef", {"lone LF in line 1"}},
      {"at the end", "ab\r\ncd\n", {"lone LF in line 1"}},
      {"a second LF after CR LF", "ab\r\n\ncd", {"lone LF in line 1"}},
      {"after CR alone", "ab\r\rc\nd", {"lone LF in line 2"}},
      {"CR LF only", "ab\r\ncd\r\n", {}},
      {"where a NUL drops it", "a\0\n\r\nb"s, {"NUL in line 0, 2 bytes"}},
      {"many lines", "a\r\n\nb\r\n\nc\r\n\nd\r\n\ne", {
          "lone LF in line 1", "lone LF in line 2", "lone LF in line 3",
          "lone LF in 4 lines, the last 4"}},
      // No CR at all: the line ends were turned into LF, and end lines.
      {"LF only", "ab\ncd\nef", {"LF only, 3 lines"}},
      {"LF only, with a last LF", "ab\ncd\n", {"LF only, 2 lines"}},
      {"LF only, one LF", "\n", {"LF only, 1 lines"}},
      {"LF only, up to a NUL that ends the text", "a\nb\n\0c\nd"s,
       {"LF only, 2 lines", "ends at line 2, 3 unread"}},
      {"LF and one CR", "a\nb\r", {"lone LF in line 0"}},
      {"LF and a CR after the text's end", "a\nb\r\n\0\r"s, {"lone LF in line 0",
                                                            "ends at line 1, 1 unread"}},
  });
}

TEST(TxtChecksTest, NulBytes) {
  // A NUL inside a line drops the rest of it, so "ab\0cd\0e" counts 5 bytes from its first NUL on,
  // and the second adds no sighting. A NUL that starts a later line ends the text: in
  // "a\r\n\0b\r\nc" the 4 bytes after it are unread.
  Check({
      // Inside a line: how many bytes of it, the NUL included, are dropped.
      {"in the first line", "a\0bc\r\nd"s, {"NUL in line 0, 3 bytes"}},
      {"in the middle", "a\r\nb\0\r\nc"s, {"NUL in line 1, 1 bytes"}},
      {"in the last line", "a\r\nbc\0de"s, {"NUL in line 1, 3 bytes"}},
      {"two in one line", "ab\0cd\0e\r\nf\0\r\n"s, {"NUL in line 0, 5 bytes",
                                                      "NUL in line 1, 1 bytes"}},
      // At the start of a line after the first: the text ends there.
      {"after CR LF", "a\r\n\0b\r\nc"s, {"ends at line 1, 4 unread"}},
      {"after CR", "a\r\0x"s, {"ends at line 1, 1 unread"}},
      {"the last byte", "a\r\nb\r\n\0"s, {"ends at line 2, 0 unread"}},
      {"after a line that a NUL cut", "a\0x\r\n\0yz"s, {"NUL in line 0, 2 bytes",
                                                        "ends at line 1, 2 unread"}},
  });
}

TEST(TxtChecksTest, MarksAndUtf16) {
  const std::string text = "New Game\r\nLoad Game";
  Check({
      {"UTF-8 mark", "\xEF\xBB\xBFNew Game\r\nb", {"UTF-8 mark"}},
      {"UTF-16LE mark, 8-bit text after it", "\xFF\xFEN\r\nb", {"UTF-16LE mark"}},
      {"UTF-16BE mark, 8-bit text after it", "\xFE\xFFNew", {"UTF-16BE mark"}},
      {"a mark's bytes later on", "ab\xEF\xBB\xBF\r\n\xFF\xFE", {}},
      {"a mark cut short", "\xEF\xBB", {}},
      {"UTF-16LE with its mark", "\xFF\xFE" + Utf16(text, true),
       {"UTF-16LE mark", "UTF-16LE", "NUL in line 0, 15 bytes", "ends at line 1, 20 unread"}},
      {"UTF-16BE with its mark", "\xFE\xFF" + Utf16(text, false),
       {"UTF-16BE mark", "UTF-16BE", "NUL in line 0, 17 bytes", "ends at line 1, 19 unread"}},
      {"UTF-16LE without a mark", Utf16(text, true),
       {"UTF-16LE", "NUL in line 0, 15 bytes", "ends at line 1, 20 unread"}},
      {"UTF-16LE of one line", Utf16("Name", true), {"UTF-16LE", "NUL in line 0, 7 bytes"}},
      // One character could be a letter and a stray NUL.
      {"one code unit", Utf16("A\r\nB", true), {"NUL in line 0, 1 bytes",
                                               "ends at line 1, 4 unread"}},
      {"a NUL that is not every other byte", "ab\0c\0d"s, {"NUL in line 0, 4 bytes"}},
      {"NULs that change sides", "N\0a\0\0m\0e"s, {"NUL in line 0, 7 bytes"}},
      {"UTF-16 after line 1", "ab\r\n" + Utf16("cdef", true), {"NUL in line 1, 7 bytes"}},
      // A .tbl read as text: its count and offsets have a NUL in every
      // other byte, beside control bytes.
      {"a table", "\x02\0\x06\0\x07\0ab"s, {"NUL in line 0, 7 bytes"}},
  });
}

TEST(TxtChecksTest, ReplacementCharacters) {
  // The UTF-8 bytes of U+FFFD. A line counts once however many it holds, and those that a NUL
  // drops or that follow the text's end count only as bytes.
  const std::string fffd = "\xEF\xBF\xBD";
  Check({
      {"at the start", fffd + "ab", {"U+FFFD in line 0"}},
      {"in the middle", "a\r\nCaf" + fffd + " du Port\r\nb", {"U+FFFD in line 1"}},
      {"at the end", "a\r\nb" + fffd, {"U+FFFD in line 1"}},
      {"twice in one line", "a\r\n" + fffd + fffd + "\r\nb" + fffd,
       {"U+FFFD in line 1", "U+FFFD in line 2"}},
      {"where a NUL drops it", "a\0"s + fffd + "\r\nb", {"NUL in line 0, 4 bytes"}},
      {"after the text's end", "a\r\n\0"s + fffd, {"ends at line 1, 3 unread"}},
      {"its bytes apart", "\xEF\xBF\r\n\xBD\xEF\xBB\xBD\xEF\xBF", {}},
      {"in every line", fffd + "\r\n" + fffd + "\r\n" + fffd + "\r\n" + fffd + "\r\n" + fffd,
       {"U+FFFD in line 0", "U+FFFD in line 1", "U+FFFD in line 2",
        "U+FFFD in 5 lines, the last 4"}},
  });
}

TEST(TxtChecksTest, AcrossThePiecesOfTheRead) {
  // The lengths below put each pattern at the edge of a piece. With piece - 1 letters, a CR is the
  // last byte of the first piece and its LF the first of the second; a scan that forgot the CR in
  // between would take that LF for a lone one.
  const size_t piece = kTxtFirstRead;
  const auto line = [](size_t length) { return std::string(length, 'a'); };
  // More than a whole piece follows each pattern, so the file does not end with the piece under
  // test.
  const std::string tail = "\r\n" + std::string(piece, 'z');
  Check({
      {"LF last in the first piece", line(piece - 1) + "\n" + tail, {"lone LF in line 0"}},
      {"LF first in the second piece", line(piece - 1) + "\r\n\n" + tail, {"lone LF in line 1"}},
      {"NUL first in the second piece", line(piece) + "\0b"s + tail,
       {"NUL in line 0, 2 bytes"}},
      {"NUL at a line's start, first in the second piece", line(piece - 2) + "\r\n\0"s + tail,
       {"ends at line 1, " + std::to_string(tail.size()) + " unread"}},
      {"U+FFFD across the pieces", line(piece - 1) + "\xEF\xBF\xBD" + tail,
       {"U+FFFD in line 0"}},
      {"U+FFFD after the first piece", line(2 * piece) + "\xEF\xBF\xBD" + tail,
       {"U+FFFD in line 0"}},
  });
}

TEST(TxtChecksTest, AnExportedFileShowsNone) {
  std::string all;
  for (int v = 0; v < 256; ++v) all.push_back(static_cast<char>(v));
  MemoryDisk disk(PosixPaths());
  disk.AddDirectory("/");
  TTblFile table(disk);
  // The first and the last entry hold all 256 byte values; those between add marks and a U+FFFD
  // cut short. The save writes CR, LF and NUL as <13>, <10> and <0>, so the only line breaks in
  // the file are the CR LF between entries.
  table.Items = {all, "Caf\xE9 du Port", "\xE2\x82\xAC 5, na\xC3\xAFve", "\r\n\n\0x"s,
                 "<Y/N>", "\xEF\xBB\xBF\xFF\xFE\xFE\xFF\xEF\xBF", all};
  ASSERT_TRUE(table.SaveTxt("/a.txt"));
  std::string file;
  ASSERT_TRUE(disk.Contents("/a.txt", &file));
  EXPECT_EQ(Describe(Load(file)), Lines{});
}

}  // namespace
}  // namespace strforge
