/*
 * Checks the code page conversion both ways: AppendPageText turns an entry's bytes into UTF-8 text
 * with <n> escapes, and AppendPageBytes turns text into bytes up to the first character that
 * cannot go. Tables of cases pin exact results, and the round trip tests join the two through Back
 * for every page in AllCodePages. The lookup of pages by name or number, PositionInText and
 * Utf16ToUtf8 are tested here as well.
 */
#include "tbl/code_page.h"

#include <gtest/gtest.h>

#include <random>

#include "tbl/codec.h"
#include "tbl/utf.h"

namespace strforge {
namespace {

using namespace std::string_literals;

const CodePage& Page(unsigned number) {
  const CodePage* page = CodePageByNumber(number);
  EXPECT_NE(page, nullptr) << number;
  return *page;
}

// AppendPageText appends, so each call starts from an empty string to get the text of this entry
// alone.
std::string Text(unsigned number, std::string_view entry, PageTextOptions options = {}) {
  std::string text;
  AppendPageText(Page(number), entry, &text, options);
  return text;
}

TEST(CodePageNamesTest, TakeTheNamesPeopleUse) {
  const std::pair<const char*, unsigned> cases[] = {
      {"1252", 1252},        {"CP1252", 1252},       {"Windows-1252", 1252}, {"windows_1250", 1250},
      {"874", 874},          {"866", 866},           {"ibm866", 866},        {"IBM437", 437},
      {"cp850", 850},        {"koi8-r", 20866},      {"KOI8_U", 21866},      {"20866", 20866},
      {"iso-8859-5", 28595}, {"ISO8859-15", 28605},  {"iso_8859-1", 28591},  {"latin1", 28591},
      {"Latin-9", 28605},    {"iso-8859-16", 28606}, {"28591", 28591},       {"utf-8", 65001},
      {"UTF8", 65001},       {"65001", 65001},       {"shift_jis", 932},     {"cp932", 932},
      {"gbk", 936},          {"936", 936},           {"uhc", 949},           {"big5", 950},
      {"cp950", 950},
  };
  for (const auto& [name, number] : cases) {
    const CodePage* page = FindCodePage(name);
    ASSERT_NE(page, nullptr) << name;
    EXPECT_EQ(page->Number(), number) << name;
  }
  // Near misses: a number with a letter after it, a prefix with no number, and a prefix from the
  // wrong family, as "ibm1252" is refused although "ibm866" is found.
  for (const char* unknown :
       {"", "ansi", "1252x", "ibm1252", "windows-866", "iso-8859-12", "utf-16", "cp", "-"}) {
    EXPECT_EQ(FindCodePage(unknown), nullptr) << unknown;
  }
}

TEST(CodePageNamesTest, EveryPageThatGamesUseIsThere) {
  std::vector<unsigned> wanted = {874,   737,   775, 850, 852, 855, 857, 869,
                                  20866, 21866, 932, 936, 949, 950, 437, 65001};
  for (unsigned n = 1250; n <= 1258; ++n) wanted.push_back(n);
  for (unsigned n = 860; n <= 866; ++n) wanted.push_back(n);
  for (unsigned n = 1; n <= 16; ++n) {
    // ISO 8859-n has the number 28590 + n, so part 15 is 28605. There is no part 12, and the test
    // above expects its name to be unknown.
    if (n != 12) wanted.push_back(28590 + n);
  }
  for (unsigned number : wanted) {
    const CodePage* page = CodePageByNumber(number);
    ASSERT_NE(page, nullptr) << number;
    EXPECT_EQ(FindCodePage(page->Name()), page) << number;
    EXPECT_EQ(FindCodePage(std::to_string(number)), page) << number;
  }
  // wanted holds 16 + 9 + 7 + 15 = 47 different numbers, so a page added to AllCodePages must be
  // added here too.
  EXPECT_EQ(AllCodePages().size(), wanted.size());
}

// entry is in the bytes of the page, text is the UTF-8 expected for it.
struct TextCase {
  unsigned page;
  std::string entry;
  std::string text;
};

// Bytes are escaped one by one in decimal, also where a character exists but would not come back
// as the same bytes. In page 932 ED 40 reads as the character the page writes as FA 5C, so it
// becomes <237><64>, while FA 5C itself is written as the character.
TEST(AppendPageTextTest, WritesCharactersAndEscapesWhatWouldNotShow) {
  const TextCase cases[] = {
      {1252,
       "Das Moor \x96 Gr\xFC\xDF"
       "e",
       "Das Moor – Grüße"},
      {1252, "\x80", "€"},
      {1252, "\xA0", "<160>"},           // the no-break space
      {1252, "\x81\x9D", "<129><157>"},  // C1 controls in Windows' 1252
      {1252, "\x7F\t\r\n\0"s, "<127><9><13><10><0>"},
      {1252, "<65> \xFF", "<65> ÿ"},
      {866, "\xA0\xFF", "а<255>"},  // 255 is the no-break space here
      {20866, "\xC1", "а"},
      // A pair is one character, whatever its trail byte.
      {936, "\x81\xA0", "仩"},
      {936, "\x81", "<129>"},      // a lead byte at the end
      {936, "\x81 x", "<129> x"},  // and before no trail
      {936, "\x80", "€"},          // Windows' 936 has the euro sign
      {932, "\x82\xA0", "あ"},
      {932, "\xA0", "<160>"},
      // Second spellings: the page writes U+7E8A as FA 5C, U+2252 as 81 E0.
      {932, "\xED\x40\xFA\x5C", "<237><64>纊"},
      {932, "\x87\x90\x81\xE0", "<135><144>≒"},
      {65001, "caf\xC3\xA9", "café"},
      {65001, "\xC2\xA0\xC2\x85", "<194><160><194><133>"},
      {65001, "\xFF\xE2\x82", "<255><226><130>"},
      {65001, "\xED\xA0\x80", "<237><160><128>"},  // a surrogate
      {65001, "\xF0\x9F\x98\x80", "😀"},
      {65001, "x\xEF\xBB\xBF", "x\uFEFF"},  // a mark is a mark only at the start
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(Text(c.page, c.entry), c.text) << c.page << " " << c.text;
  }
}

TEST(AppendPageTextTest, MarkAtTheStartOfTheTextAndLineFeedsByChoice) {
  // At the start of a text these three bytes would read as a byte-order mark and not as part of
  // the entry, so they are escaped there and nowhere else.
  EXPECT_EQ(Text(65001, "\xEF\xBB\xBFok", {.text_start = true}), "<239><187><191>ok");
  EXPECT_EQ(Text(65001, "\xEF\xBB\xBFok", {.text_start = false}), "\uFEFFok");
  EXPECT_EQ(Text(65001, "ok\xEF\xBB\xBF", {.text_start = true}), "ok\uFEFF");
  // One single-byte page, one double-byte page and UTF-8: the choice about LF must hold in each,
  // and CR stays escaped whatever it is.
  for (unsigned page : {1252u, 936u, 65001u}) {
    EXPECT_EQ(Text(page, "a\nb\r", {.escape_lf = false}), "a\nb<13>") << page;
    EXPECT_EQ(Text(page, "a\nb\r"), "a<10>b<13>") << page;
  }
}

// The last three fields matter only where ok is false, so rows that convert leave them out.
struct BytesCase {
  unsigned page;
  std::string text;
  std::string bytes;  // what converts before the error
  bool ok;
  PageTextError::Kind kind = PageTextError::Kind::kNotInPage;
  size_t offset = 0;
  char32_t character = 0;
};

TEST(AppendPageBytesTest, CharactersBecomeTheirBytesOrStopAtTheFirstThatCannot) {
  using Kind = PageTextError::Kind;
  // Offsets count bytes of the UTF-8 text, not characters: in the page 866 row the Cyrillic letter
  // takes two bytes, so the dash after it fails at 2. Escapes pass through as plain characters, as
  // "<160>" does in the second row.
  const BytesCase cases[] = {
      {1252, "Das Moor – Grüße",
       "Das Moor \x96 Gr\xFC\xDF"
       "e",
       true},
      {1252, "<160>€\u0081", "<160>\x80\x81", true},
      {1252, "a→b", "a", false, Kind::kNotInPage, 1, 0x2192},
      {1252, "ab\uFFFD", "ab", false, Kind::kNotInPage, 2, 0xFFFD},
      {1252,
       "Gr\xFC\xDF"
       "e",
       "Gr", false, Kind::kNotUtf8, 2},
      {1252, "x\xC0\x80", "x", false, Kind::kNotUtf8, 1},  // overlong
      {1252, "😀", "", false, Kind::kNotInPage, 0, 0x1F600},
      {866, "а–", "\xA0", false, Kind::kNotInPage, 2, 0x2013},
      {936, "仩€", "\x81\xA0\x80", true},
      {932, "纊≒", "\xFA\x5C\x81\xE0", true},
      {65001, "é\uFFFD😀", "é\uFFFD😀", true},
      {65001, "a\xED\xA0\x80", "a", false, Kind::kNotUtf8, 1},
      {65001, "ab\xF4\x90\x80\x80", "ab", false, Kind::kNotUtf8, 2},
      {65001, "abc\xE2\x82", "abc", false, Kind::kNotUtf8, 3},
  };
  for (const BytesCase& c : cases) {
    std::string bytes;
    PageTextError error;
    ASSERT_EQ(AppendPageBytes(Page(c.page), c.text, &bytes, &error), c.ok) << c.text;
    // Checked before the failed rows part ways, since what converted ahead of the error must stay
    // in the output.
    EXPECT_EQ(bytes, c.bytes) << c.text;
    if (c.ok) continue;
    EXPECT_EQ(error.kind, c.kind) << c.text;
    EXPECT_EQ(error.offset, c.offset) << c.text;
    // Rows that are no UTF-8 expect 0 here, as there is no character to name.
    EXPECT_EQ(static_cast<uint32_t>(error.character), static_cast<uint32_t>(c.character)) << c.text;
  }
}

// The bytes back from the text, as an import makes them.
std::string Back(const CodePage& page, const std::string& text) {
  std::string bytes;
  PageTextError error;
  EXPECT_TRUE(AppendPageBytes(page, text, &bytes, &error)) << page.Name() << " at " << error.offset;
  // Escapes are undone last. <129> passes through the page as five ASCII characters and only then
  // becomes the byte 0x81, which as a raw byte in the text would be no UTF-8.
  return DecodeText(bytes);
}

TEST(CodePageRoundTripTest, EveryByteAndPairComesBack) {
  for (const CodePage* page : AllCodePages()) {
    for (int b = 0; b < 256; ++b) {
      const std::string one(1, static_cast<char>(b));
      ASSERT_EQ(Back(*page, Text(page->Number(), one)), one) << page->Name() << " " << b;
      // Pairs are tried only where the first byte can be a lead byte, 128 * 256 = 32,768 of them
      // for each page but UTF-8. Bytes below 0x80 stand alone in these pages.
      for (int t = 0; t < 256 && !page->IsUtf8() && b >= 0x80; ++t) {
        const std::string two = {static_cast<char>(b), static_cast<char>(t)};
        ASSERT_EQ(Back(*page, Text(page->Number(), two)), two)
            << page->Name() << " " << b << " " << t;
      }
    }
  }
}

TEST(CodePageRoundTripTest, RandomEntriesComeBack) {
  // The fixed seed gives the same entries on every run, so a failure can be repeated. Lengths run
  // from 0 to 63, which takes in the empty entry.
  std::mt19937 rng(17);
  for (const CodePage* page : AllCodePages()) {
    for (int n = 0; n < 200; ++n) {
      std::string entry(rng() % 64, '\0');
      for (char& c : entry) {
        c = static_cast<char>(rng() % 256);
        // An entry with "<65>" in it is written unchanged and would come back as "A".
        if (c == '<') c = 'x';  // no text that reads as an escape
      }
      // Even rounds treat the entry as the start of a text, odd ones do not, so both treatments of
      // a leading mark must come back.
      const PageTextOptions options{.text_start = n % 2 == 0};
      std::string text;
      AppendPageText(*page, entry, &text, options);
      ASSERT_EQ(Back(*page, text), entry) << page->Name() << " " << text;
    }
  }
}

TEST(PositionInTextTest, LinesEndAtCrAndColumnsCountCharacters) {
  const std::string text = "ab\r\nçé→x\rz\ny";
  const struct {
    size_t offset;
    bool lf;
    uint64_t line, column;
  } cases[] = {
      {0, false, 1, 1},  {1, false, 1, 2},  {4, false, 2, 1}, {8, false, 2, 3}, {11, false, 2, 4},
      {13, false, 3, 1}, {15, false, 3, 3}, {15, true, 3, 1}, {13, true, 2, 6}, {4, true, 2, 1},
  };
  for (const auto& c : cases) {
    const TextPosition at = PositionInText(text, c.offset, c.lf);
    EXPECT_EQ(at.line, c.line) << c.offset << " " << c.lf;
    EXPECT_EQ(at.column, c.column) << c.offset << " " << c.lf;
  }
}

TEST(Utf16ToUtf8Test, PairsJoinAndLoneHalvesStop) {
  std::string out;
  size_t bad = 0;
  // The s suffix keeps the NUL bytes, at which a plain literal would be cut. 3D D8 00 DE is the
  // little-endian pair D83D DE00, U+1F600.
  ASSERT_TRUE(Utf16ToUtf8("a\0\x3D\xD8\x00\xDE"s, false, &out, &bad));
  EXPECT_EQ(out, "a😀");
  out.clear();
  ASSERT_TRUE(Utf16ToUtf8("\0a\x20\x13"s, true, &out, &bad));
  EXPECT_EQ(out, "a–");
  out.clear();
  EXPECT_FALSE(Utf16ToUtf8("a\0\x3D\xD8x\0"s, false, &out, &bad));
  // The index counts units, not bytes: the lone half starts at byte 2, which is unit 1.
  EXPECT_EQ(bad, 1u);
  EXPECT_EQ(out, "a");
  out.clear();
  // Three bytes make one whole unit and an odd byte, which is reported as unit 1.
  EXPECT_FALSE(Utf16ToUtf8("a\0b"s, false, &out, &bad));
  EXPECT_EQ(bad, 1u);
}

}  // namespace
}  // namespace strforge
