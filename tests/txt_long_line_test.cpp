#include "tbl/txt_long_line.h"

#include <gtest/gtest.h>

#include <random>

#include "cli/table_warnings.h"
#include "decode_sweep.h"
#include "fsutil/path_style.h"
#include "tbl/codec.h"
#include "tbl/tbl_file.h"
#include "tbl/txt_decode_pieces.h"
#include "test_import_checks.h"
#include "test_memory_disk.h"

namespace strforge {
namespace {

// Text over the bytes escapes are made of, with escapes of them and of
// other bytes, and now and then a byte that no escape holds.
std::string RandomText(std::mt19937& rng, size_t length) {
  static const std::string pieces[] = {"<60>", "<62>", "<48>", "<53>", "<57>", "<6", "<2",
                                       "<1",   "0>",   "2>",   "5>",   "<",    ">",  "<255>",
                                       "<0>",  "<65>", "1",    "9",    "x",    "\n"};
  std::string text;
  while (text.size() < length) text += pieces[rng() % std::size(pieces)];
  return text;
}

// Cuts `text` at random places into pieces of at most `most` bytes.
std::vector<std::string_view> Cut(std::mt19937& rng, std::string_view text, size_t most) {
  std::vector<std::string_view> pieces;
  while (!text.empty()) {
    const size_t n = std::min<size_t>(text.size(), 1 + rng() % most);
    pieces.push_back(text.substr(0, n));
    text.remove_prefix(n);
  }
  return pieces;
}

// Wherever the text is cut, the pieces decode as the whole text does under
// the literal sweep.
TEST(DecodePiecesTest, PiecesDecodeAsTheWholeText) {
  std::mt19937 rng(20261226);
  for (int round = 0; round < 20000; ++round) {
    const std::string text = RandomText(rng, rng() % 120);
    DecodePieces pieces;
    std::string out;
    for (std::string_view piece : Cut(rng, text, 1 + rng() % 12)) pieces.Add(piece, &out);
    pieces.End(&out);
    ASSERT_EQ(out, DecodeSweepLiteral(text)) << text;
  }
}

// A run of digits and ">" is let go as it comes: it begins no escape.
TEST(DecodePiecesTest, KeepsNoRunThatBeginsNoEscape) {
  DecodePieces pieces;
  std::string out;
  const std::string digits(100000, '7');
  pieces.Add(digits, &out);
  EXPECT_EQ(out, digits);
  pieces.Add("x<6", &out);
  EXPECT_EQ(out, digits + "x");
  pieces.Add("0>", &out);
  pieces.End(&out);
  EXPECT_EQ(out, digits + "x<");
}

std::string Feed(std::mt19937& rng, std::string_view line, size_t most, TxtLongLine* long_line) {
  for (std::string_view piece : Cut(rng, line, most)) long_line->Add(piece);
  long_line->End();
  return long_line->Entry();
}

// A line whose entry fits a table once the save decodes it keeps its
// entry whole; a longer one keeps the save's length of it and, in a short
// text, the first escape text its entry holds with the bytes around it.
TEST(TxtLongLineTest, KeepsWhatTheSaveAndTheWarningsTake) {
  std::mt19937 rng(7);
  // The warnings show at most 20 bytes on either side: 19 to 21 of them.
  const std::string around[] = {"",
                                "ab",
                                "<1>",
                                "<1><2>x<10>",
                                std::string(19, 'q'),
                                std::string(20, 'q'),
                                std::string(21, 'q'),
                                "<1>" + std::string(25, 'r') + "<2>"};
  const std::string escapes[] = {"<<60>49>", "<<60>1>", "<<60>255>", ""};
  for (const size_t filler : {size_t{100}, size_t{70000}, size_t{300000}}) {
    for (const size_t at : {size_t{0}, size_t{5}, filler / 2, filler}) {
      for (const std::string& before : around) {
        for (const std::string& escape : escapes) {
          for (const std::string& after : around) {
            std::string line(filler, 'a');
            line.insert(at, before + escape + after);
            const std::string entry = DecodeText(line);
            const uint64_t saved = DecodeText(entry).size();
            TxtLongLine long_line;
            const std::string kept = Feed(rng, line, 1 + rng() % 70000, &long_line);
            ASSERT_EQ(long_line.Overlong(), saved >= 65536);
            if (!long_line.Overlong()) {
              ASSERT_EQ(kept, entry);
              continue;
            }
            ASSERT_EQ(long_line.SavedLength(), saved);
            ASSERT_EQ(Shown(kept), Shown(entry)) << at << " " << before << escape << after;
            ASSERT_FALSE(kept.empty());
            ASSERT_LT(kept.size(), 100u);
          }
        }
      }
    }
  }
}

// Escapes that only the save's decoding turns into bytes shorten the
// length it gives the line, and an entry that the save makes short enough
// is kept.
TEST(TxtLongLineTest, TheSavesDecodingDecidesWhatFits) {
  std::mt19937 rng(8);
  for (const size_t count : {size_t{65535}, size_t{65536}, size_t{200000}}) {
    std::string line;
    for (size_t i = 0; i < count; ++i) line += "<60>49>";
    TxtLongLine long_line;
    const std::string kept = Feed(rng, line, 1 + rng() % 100000, &long_line);
    EXPECT_EQ(long_line.SavedLength(), count);
    EXPECT_EQ(long_line.Overlong(), count >= 65536);
    if (!long_line.Overlong()) {
      EXPECT_EQ(kept, DecodeText(line));
    }
  }
}

// An LF and EF BF BD are seen wherever the pieces cut them.
TEST(TxtLongLineTest, SeesLfAndReplacementAcrossPieces) {
  std::mt19937 rng(9);
  for (const std::string_view mark : {"\n", "\xEF\xBF\xBD", "\xEF\xBF", "\xBF\xBD"}) {
    for (int round = 0; round < 200; ++round) {
      std::string line(1000, 'a');
      line.insert(rng() % line.size(), mark);
      TxtLongLine long_line;
      Feed(rng, line, 1 + rng() % 5, &long_line);
      EXPECT_EQ(long_line.LoneLf(), mark == "\n");
      EXPECT_EQ(long_line.Replacement(), mark == "\xEF\xBF\xBD");
    }
  }
}

// A table that a load of a .tbl fills again holds every entry whole: what
// an earlier .txt load counted in place of one is gone.
TEST(TxtLongLineTest, ALoadedTableForgetsTheEntriesThatWereOnlyCounted) {
  MemoryDisk disk(PosixPaths());
  disk.AddFile("/long.txt", std::string(3 << 20, 'a') + "\r\nb");
  disk.AddFile("/small.txt", "c\r\nd");
  TTblFile table(disk);
  table.LoadTxt("/long.txt");
  ASSERT_FALSE(table.Findings.overlong.empty());
  TTblFile small(disk);
  small.LoadTxt("/small.txt");
  small.SaveTbl("/small.tbl");
  table.LoadTbl("/small.tbl");
  table.SaveTbl("/again.tbl");
  std::string saved, expected;
  ASSERT_TRUE(disk.Contents("/again.tbl", &saved));
  ASSERT_TRUE(disk.Contents("/small.tbl", &expected));
  EXPECT_EQ(saved, expected);
}

}  // namespace
}  // namespace strforge
