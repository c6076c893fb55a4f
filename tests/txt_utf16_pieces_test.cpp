#include "tbl/txt_utf16_pieces.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tbl/code_page.h"
#include "tbl/text_place.h"
#include "tbl/utf.h"

namespace strforge {
namespace {

// UTF-16 units of line ends, letters, pairs and halves of pairs, and now
// and then a byte alone at the end.
std::string RandomUtf16(std::mt19937& rng, bool big_endian, bool halves) {
  static const char16_t units[] = {u'a', u'\r', u'\n', u'\0', u'\u00e9', u'\u4e2d', 0xD83D,
                                   0xDE00, 0xDBFF, 0xDFFF};
  std::string bytes;
  const size_t count = rng() % 40;
  for (size_t i = 0; i < count; ++i) {
    char16_t unit = units[rng() % std::size(units)];
    // A pair is whole unless halves are asked for.
    if (!halves && unit >= 0xD800 && unit <= 0xDFFF) unit = u'b';
    std::vector<char16_t> put = {unit};
    if (!halves && rng() % 4 == 0) put = {0xD83D, 0xDE00};
    for (char16_t u : put) {
      const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
      bytes += big_endian ? std::string{high, low} : std::string{low, high};
    }
  }
  if (halves && rng() % 5 == 0) bytes += 'x';
  return bytes;
}

// Wherever the text is cut, the pieces give what one conversion of the
// whole gives, and the first bad unit with the place of the text before
// it, whose lines end at LF where it holds an LF and no CR.
TEST(TxtUtf16PiecesTest, PiecesGiveWhatTheWholeGives) {
  std::mt19937 rng(20261226);
  for (int round = 0; round < 20000; ++round) {
    const bool big_endian = rng() % 2 == 0;
    const std::string text = RandomUtf16(rng, big_endian, round % 2 == 0);
    std::string whole;
    size_t bad_unit = 0;
    const bool good = Utf16ToUtf8(text, big_endian, &whole, &bad_unit);

    TxtUtf16Pieces pieces(big_endian);
    std::string out;
    for (size_t at = 0; at < text.size();) {
      const size_t n = std::min<size_t>(text.size() - at, 1 + rng() % 5);
      pieces.Add(std::string_view(text).substr(at, n), &out);
      at += n;
    }
    pieces.End(&out);
    ASSERT_EQ(out, whole) << round;
    ASSERT_EQ(pieces.Failed(), !good) << round;
    if (good) continue;
    EXPECT_EQ(pieces.BadBytes(), text.substr(2 * bad_unit, 2)) << round;
    const bool lf_ends =
        whole.find('\r') == std::string::npos && whole.find('\n') != std::string::npos;
    const TextPosition at = PositionInText(whole, whole.size(), lf_ends);
    EXPECT_EQ(pieces.BadAt().line, at.line) << round;
    EXPECT_EQ(pieces.BadAt().column, at.column) << round;
  }
}

// The place of a text's end, followed in pieces, is where PositionInText
// puts it, for either way of ending lines.
TEST(TextPlaceTest, FollowsTheTextAsPositionInTextCountsIt) {
  std::mt19937 rng(11);
  static const char* bits[] = {"a", "\r", "\n", "\r\n", "\xC3\xA9", "\xE4\xB8", "\xAD", "xy"};
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (size_t n = rng() % 30; n > 0; --n) text += bits[rng() % std::size(bits)];
    for (const char line_break : {'\r', '\n'}) {
      TextPlace place(line_break);
      for (size_t at = 0; at < text.size();) {
        const size_t n = std::min<size_t>(text.size() - at, 1 + rng() % 4);
        place.Follow(std::string_view(text).substr(at, n));
        at += n;
      }
      const TextPosition want = PositionInText(text, text.size(), line_break == '\n');
      ASSERT_EQ(place.At().line, want.line) << text;
      ASSERT_EQ(place.At().column, want.column) << text;
    }
  }
}

}  // namespace
}  // namespace strforge
