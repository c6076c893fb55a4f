// UTF-8 text through a code page a piece at a time: whatever the pieces,
// the bytes, the fault and its place are those of the whole text at once.
#include "tbl/txt_page_pieces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace strforge {
namespace {

using namespace std::string_literals;

// Where a whole text ends: at a NUL first, or after a line end.
uint64_t WholeTextEnd(const std::string& text, char line_break) {
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\0') continue;
    // A NUL first in the text ends it under either kind of line end; returning here also keeps the
    // look back at the byte before from going below zero.
    if (at == 0) return 0;
    const char b1 = text[at - 1];
    // With CR lines, a NUL counts after a CR or a whole CR LF, but not after a lone LF; with LF
    // lines, only after an LF. So "ab\r\0" ends at 3 for CR and has no end for LF.
    if (line_break == '\n' ? b1 == '\n'
                           : b1 == '\r' || (b1 == '\n' && at >= 2 && text[at - 2] == '\r')) {
      return at;
    }
  }
  return TxtPagePieces::kNone;
}

struct PiecesCase {
  const char* name;
  unsigned page;
  // A std::string, since some cases hold NULs that a C string would stop at.
  std::string text;
};

TEST(TxtPagePiecesTest, AnyPiecesGiveWhatTheWholeTextGives) {
  const PiecesCase cases[] = {
      {"clean letters of two, three and four bytes", 65001,
       "a\xC3\xA9\r\n\xE2\x82\xAC\r\n\xF0\x9F\x98\x80z"s},
      {"a page's letters", 1252, "Gr\xC3\xBC\xC3\x9F\r\n\xE2\x82\xAC"s},
      {"double-byte page", 936, "\xE4\xB8\xAD\xE6\x96\x87\r\nab"s},
      {"not in the page, after CR LF lines", 1252, "ab\r\ncd\r\nx\xC3\xA9\xC4\x80y"s},
      {"not in the page, after LF lines", 1252, "ab\ncd\nxy\xC4\x80"s},
      {"not in the page, after a CR and LF lines", 1252, "a\rb\nc\r\n\nxy\xC4\x80"s},
      {"not UTF-8", 65001, "ab\r\n\xC3\xA9\xFF\r\n"s},
      {"a lead byte at the end", 1252, "ab\r\ncd\xC3"s},
      {"a lead byte before a CR", 65001, "ab\r\n\xE2\x82\r\n"s},
      {"a four-byte lead and two of its bytes", 65001, "ab\xF0\x9F\x98"s},
      {"overlong form", 65001, "ab\xC0\x80"s},
      {"a continuation byte alone", 1252, "\r\n\x80x"s},
      {"the fault after a NUL that ends CR lines", 1252, "ab\r\n\0cd\xC4\x80"s},
      {"the fault after a NUL after a CR", 1252, "ab\r\0\xC4\x80"s},
      {"the fault after a NUL that ends LF lines", 1252, "ab\n\0cd\xC4\x80"s},
      {"the fault after a NUL in a line", 1252, "ab\0cd\xC4\x80"s},
      {"the fault after a NUL first", 1252, "\0\xC4\x80"s},
      {"a CR at a piece's end before an LF", 1252, "\xC3\xA9\r\n\xC3\xA9\xC4\x80"s},
  };
  for (const PiecesCase& c : cases) {
    const CodePage& page = *CodePageByNumber(c.page);
    std::string whole;
    PageTextError error;
    const bool ok = AppendPageBytes(page, c.text, &whole, &error);
    // From the fault on, the source bytes are expected unconverted, behind what the conversion
    // gave.
    if (!ok) whole.append(c.text.substr(error.offset));
    // Pieces of one byte split every longer character and every CR LF; 1000 is longer than any
    // case, so that text comes in one piece.
    for (size_t size : {1, 2, 3, 4, 5, 7, 1000}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(size));
      TxtPagePieces pieces(page);
      std::string out;
      for (size_t at = 0; at < c.text.size(); at += size) {
        pieces.Add(std::string_view(c.text).substr(at, size), &out);
      }
      // A text can stop inside a character, as the one ending in C3 does, and only the end of
      // input settles that, so the checks wait for this call.
      pieces.End(&out);
      EXPECT_EQ(out, whole);
      EXPECT_EQ(pieces.Size(), c.text.size());
      EXPECT_EQ(pieces.Faulted(), !ok);
      for (const char line_break : {'\r', '\n'}) {
        const uint64_t end = WholeTextEnd(c.text, line_break);
        // One text can differ by line end: in "ab\r\0\xC4\x80" the fault at 4 lies past the CR end
        // at 3, but with LF lines nothing ends the text and the fault counts.
        const bool in_text = !ok && error.offset < end;
        PageFault fault;
        ASSERT_EQ(pieces.FaultInText(line_break, &fault), in_text) << int{line_break};
        // An end is expected only where it comes before a fault; a clean text gives kNone.
        EXPECT_EQ(pieces.TextEndBeforeFault(line_break),
                  ok || in_text ? TxtPagePieces::kNone : end);
        if (!in_text) continue;
        const TextPosition at = PositionInText(c.text, error.offset, line_break == '\n');
        EXPECT_EQ(fault.at.line, at.line);
        EXPECT_EQ(fault.at.column, at.column);
        EXPECT_EQ(fault.error.offset, error.offset);
        EXPECT_EQ(fault.error.kind, error.kind);
        EXPECT_EQ(fault.error.character, error.character);
        EXPECT_EQ(fault.bytes, c.text.substr(error.offset, error.length));
      }
    }
  }
}

}  // namespace
}  // namespace strforge
