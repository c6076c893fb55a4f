// The PO form: the template's bytes, where its strings wrap, and what the
// reader takes from a PO file or refuses in it, with the place it names.
// gettext's own tools judge the same code in po_tools_test.py.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tbl/po_format.h"

namespace strforge {
namespace {

using namespace std::string_literals;

// Table name, code page, generator and creation date, in that order. The date is fixed text, so
// the expected bytes do not depend on the clock.
const PoTemplateHeader kHeader{"menu.tbl", "windows-1252", "strforge 1.00",
                               "2026-12-26 00:00+0000"};

// The index stands twice, in the reference and in msgctxt. The context is what keeps entry 1 apart
// from the header: in PO, an empty msgid without a context is the header itself. A text with line
// breaks starts with an empty string and then takes one line for each of its own, as
// "Two\nlines\n" does.
TEST(PoWriteTest, TemplateHasGettextsHeaderThenOneMessageAnEntry) {
  EXPECT_EQ(WritePoTemplate(kHeader, {"Hello", "", "Two\nlines\n"}),
            "# SOME DESCRIPTIVE TITLE.\n"
            "# Copyright (C) YEAR THE PACKAGE'S COPYRIGHT HOLDER\n"
            "# This file is distributed under the same license as the PACKAGE package.\n"
            "# FIRST AUTHOR <EMAIL@ADDRESS>, YEAR.\n"
            "#\n"
            "#, fuzzy\n"
            "msgid \"\"\n"
            "msgstr \"\"\n"
            "\"Project-Id-Version: menu.tbl\\n\"\n"
            "\"Report-Msgid-Bugs-To: \\n\"\n"
            "\"POT-Creation-Date: 2026-12-26 00:00+0000\\n\"\n"
            "\"PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\\n\"\n"
            "\"Last-Translator: FULL NAME <EMAIL@ADDRESS>\\n\"\n"
            "\"Language-Team: LANGUAGE <LL@li.org>\\n\"\n"
            "\"Language: \\n\"\n"
            "\"MIME-Version: 1.0\\n\"\n"
            "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
            "\"Content-Transfer-Encoding: 8bit\\n\"\n"
            "\"X-Generator: strforge 1.00\\n\"\n"
            "\"X-Code-Page: windows-1252\\n\"\n"
            "\n"
            "#: menu.tbl:0\n"
            "msgctxt \"0\"\n"
            "msgid \"Hello\"\n"
            "msgstr \"\"\n"
            "\n"
            "#: menu.tbl:1\n"
            "msgctxt \"1\"\n"
            "msgid \"\"\n"
            "msgstr \"\"\n"
            "\n"
            "#: menu.tbl:2\n"
            "msgctxt \"2\"\n"
            "msgid \"\"\n"
            "\"Two\\n\"\n"
            "\"lines\\n\"\n"
            "msgstr \"\"\n");
}

TEST(PoWriteTest, TableNameShowsWhatCannotStandInALineAsEscapes) {
  PoTemplateHeader header = kHeader;
  // Covers a line feed, another control, a byte that is not UTF-8, a letter that is (c3 a9) and a
  // control that is valid UTF-8 (c2 85). Only the letter stays; the others are written byte by
  // byte in decimal, so c2 85 becomes <194><133>.
  header.table_name = "a\nb\x01\xff\xc3\xa9\xc2\x85.tbl";
  const std::string pot = WritePoTemplate(header, {"x"});
  EXPECT_NE(pot.find("\"Project-Id-Version: a<10>b<1><255>\xc3\xa9<194><133>.tbl\\n\""),
            std::string::npos);
  // The reference needs the same escapes: a raw line feed would end the comment line and leave the
  // rest of the name standing as PO syntax.
  EXPECT_NE(pot.find("\n#: a<10>b<1><255>\xc3\xa9<194><133>.tbl:0\n"), std::string::npos);
}

struct WrapCase {
  std::string text;
  // The whole output, with the keyword and the last line end.
  std::string written;
};

// Widths count what is written, not the source text: "w ", 74 dollar signs and a backslash are 77
// characters, but the backslash is written as two, so the 78 exceed a later line and the escape
// moves down whole. A text that has a place to break but does not fit behind the keyword leaves an
// empty string there and starts on the next line.
TEST(PoWriteTest, StringsWrapWhereGettextWrapsThem) {
  // The two sides of the first line's limit: 7 characters for the keyword, blank and opening
  // quote, 71 of text and the closing quote make 79. With " b" behind it, a71 comes to 73, too
  // long for the first line but not for a later one, which spends only 2 on quotes.
  const std::string a71(71, 'a'), a72(72, 'a');
  const WrapCase cases[] = {
      {"", "msgid \"\"\n"},
      {"say \"hi\" \\ \t\r", "msgid \"say \\\"hi\\\" \\\\ \\t\\r\"\n"},
      // 71 characters fit behind `msgid "`, 79 columns in all; a line with no
      // place to break stays whole however long.
      {a71 + "", "msgid \"" + a71 + "\"\n"},
      {a72, "msgid \"" + a72 + "\"\n"},
      {a71 + " b", "msgid \"\"\n\"" + a71 + " b\"\n"},
      // A later line holds 77; a break goes after the blanks.
      {std::string(76, 'a') + " bbb", "msgid \"\"\n\"" + std::string(76, 'a') + " \"\n\"bbb\"\n"},
      {"x " + std::string(75, 'y'), "msgid \"\"\n\"x " + std::string(75, 'y') + "\"\n"},
      // Never before the \n that ends a line, nor inside an escape.
      {std::string(76, 'b') + "-\n", "msgid \"" + std::string(76, 'b') + "-\\n\"\n"},
      {"w " + std::string(74, '$') + "\\",
       "msgid \"\"\n\"w " + std::string(74, '$') + "\"\n\"\\\\\"\n"},
      {std::string(70, 'q') + " \"" + std::string(10, 'r'),
       "msgid \"\"\n\"" + std::string(70, 'q') + " \"\n\"\\\"" + std::string(10, 'r') + "\"\n"},
      // After an opening parenthesis not even at a blank; a hyphen allows one.
      {std::string(70, 'o') + " ( " + std::string(10, 'p'),
       "msgid \"\"\n\"" + std::string(70, 'o') + " \"\n\"( " + std::string(10, 'p') + "\"\n"},
      {std::string(74, 'h') + "-" + std::string(10, 'i'),
       "msgid \"\"\n\"" + std::string(74, 'h') + "-\"\n\"" + std::string(10, 'i') + "\"\n"},
      {"one\ntwo", "msgid \"\"\n\"one\\n\"\n\"two\"\n"},
      {"\n", "msgid \"\\n\"\n"},
  };
  for (const WrapCase& c : cases) {
    std::string out;
    WritePoString("msgid", c.text, &out);
    EXPECT_EQ(out, c.written) << c.text;
  }
}

// Seconds are dropped, not rounded: 59 of them past 01:00 still give 01:00. One minute before the
// epoch has to fall on the previous day, so the day must be rounded down; a division that
// truncates toward zero would give day 0.
TEST(PoWriteTest, DatesAreUtcMinutes) {
  EXPECT_EQ(PoDate(0), "1970-01-01 00:00+0000");
  EXPECT_EQ(PoDate(1798243200 + 3600 + 59), "2026-12-26 01:00+0000");
  EXPECT_EQ(PoDate(1709164800), "2024-02-29 00:00+0000");
  EXPECT_EQ(PoDate(-60), "1969-12-31 23:59+0000");
}

// Reads a file that is expected to be good. It uses EXPECT because gtest's fatal assertions cannot
// stand in a function that returns a value; after a failure the caller still gets a catalog and
// its own comparisons run on it.
PoCatalog Read(const std::string& file) {
  PoCatalog catalog;
  PoProblem problem;
  EXPECT_TRUE(ReadPo(file, &catalog, &problem)) << static_cast<int>(problem.fault) << " at "
                                                 << problem.line;
  return catalog;
}

// A text's place in the result is its entry's index, since entries come in index order whatever
// the order of the messages in the file.
std::vector<std::string> Texts(const PoCatalog& catalog) {
  std::vector<std::string> texts;
  for (const PoEntry& e : catalog.entries) texts.push_back(e.text);
  return texts;
}

// A header that declares UTF-8, so that bodies may hold text beyond ASCII. Its length matters: the
// expected line numbers below count from the top of the joined text, and another line here would
// shift them.
const std::string kHead = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";

TEST(PoReadTest, EachEntryFromTheMessageThatNamesItsIndex) {
  struct Case {
    std::string body;
    std::vector<std::string> texts;
  };
  // In the row with all the escapes, \x takes hex digits as long as they come and the low byte
  // remains, so \x4143 gives 43, a "C". The s suffix keeps the NUL that \0 yields inside the
  // expected text. As an escape a NUL is accepted, while the raw byte is a fault.
  const Case cases[] = {
      // In any order; the context is the index, or ends in ":" and it.
      {"msgctxt \"1\"\nmsgid \"b\"\nmsgstr \"\"\n\nmsgctxt \"0\"\nmsgid \"a\"\nmsgstr \"\"\n",
       {"a", "b"}},
      {"msgctxt \"menu.tbl:1\"\nmsgid \"b\"\nmsgstr \"\"\nmsgctxt \"x:y:0\"\nmsgid \"a\"\n"
       "msgstr \"\"\n",
       {"a", "b"}},
      // Without a context, from the references, however many agree.
      {"#: menu.tbl:1\nmsgid \"b\"\nmsgstr \"\"\n\n#: menu.tbl:0 copy.tbl:0\n#: x:0\n"
       "msgid \"a\"\nmsgstr \"\"\n",
       {"a", "b"}},
      // Strings continue over lines, blank ones too; escapes of every kind.
      {"msgctxt \"0\"\nmsgid \"a\"\n  \"b\"\n\n\"c\"\nmsgstr \"\"\n", {"abc"}},
      {"msgctxt \"0\"\nmsgid \"\\t\\r\\n\\\\\\\"\\a\\b\\f\\v\\101\\x42\\0\\x4143\"\nmsgstr \"\"\n",
       {"\t\r\n\\\"\a\b\f\vAB\0C"s}},
      // An octal escape takes at most three digits.
      {"msgctxt \"0\"\nmsgid \"\\1010\"\nmsgstr \"\"\n", {"A0"}},
      // CR LF line ends; keywords and strings need no blank between them.
      {"msgctxt \"0\"\r\nmsgid\"x\"\r\nmsgstr\"\"\r\n", {"x"}},
      // Obsolete messages, earlier msgids and other comments are passed by.
      {"#~ msgctxt \"0\"\n#~ msgid \"old\"\n#~ msgstr \"vieux\"\n\n# note\n#. extracted\n"
       "#| msgctxt \"0\"\n#| msgid \"older\"\nmsgctxt \"0\"\nmsgid \"new\"\nmsgstr \"\"\n"
       "#~ msgid \"gone\"\n#~ msgid_plural \"gones\"\n#~ msgstr[0] \"x\"\n",
       {"new"}},
      // An empty entry is a message with a context and an empty msgid.
      {"msgctxt \"0\"\nmsgid \"\"\nmsgstr \"\"\n", {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(Texts(Read(kHead + c.body)), c.texts) << c.body;
}

// The flag has to match as a whole word among the comma-separated ones: "c-format, fuzzy" counts,
// "fuzzyish" does not, and so entry 4 keeps its translation "E".
TEST(PoReadTest, TranslationWhereThereIsOneAndTheOriginalWhereFuzzyOrEmpty) {
  const PoCatalog catalog = Read(kHead +
                                 "msgctxt \"0\"\nmsgid \"a\"\nmsgstr \"A\"\n\n"
                                 "msgctxt \"1\"\nmsgid \"b\"\nmsgstr \"\"\n\n"
                                 "#, c-format, fuzzy\nmsgctxt \"2\"\nmsgid \"c\"\nmsgstr \"C\"\n\n"
                                 "#,fuzzy\nmsgctxt \"3\"\nmsgid \"d\"\nmsgstr \"\"\n\n"
                                 "#, fuzzyish\nmsgctxt \"4\"\nmsgid \"e\"\nmsgstr \"E\"\n");
  EXPECT_EQ(Texts(catalog), (std::vector<std::string>{"A", "b", "c", "d", "E"}));
  // Fuzzy entries are counted here too, whether their msgstr is empty or not: entries 1, 2 and 3.
  // The fuzzy count is a part of this one, not an addition to it.
  EXPECT_EQ(catalog.untranslated, 3u);
  EXPECT_EQ(catalog.fuzzy, 2u);
  EXPECT_TRUE(catalog.entries[0].translated);
  EXPECT_TRUE(catalog.entries[2].fuzzy);
  EXPECT_FALSE(catalog.entries[1].fuzzy);
  EXPECT_EQ(catalog.entries[3].line, 18u);
}

// The offset counts bytes of the decoded text, the column counts characters of the file from 1. An
// escape yields one byte but takes its full written width: y is byte 2 yet stands in column 5,
// behind the quote, x and the two characters of \". The two-byte letter goes the other way: z is
// byte 6, in column 3.
TEST(PoReadTest, PositionOfACharacterIsItsLineAndColumnInTheFile) {
  const std::string file = kHead + "msgctxt \"0\"\nmsgid \"\"\n\"x\\\"y\\101\"\n\"\xc3\xa9z\\n\"\n"
                                   "msgstr \"\"\n";
  const PoCatalog catalog = Read(file);
  // Fatal, since the offsets below mean nothing for another text. The msgstr is empty, so the text
  // and its positions come from the msgid.
  ASSERT_EQ(catalog.entries[0].text, "x\"yA\xc3\xa9z\n");
  struct Case {
    size_t offset;
    uint64_t line, column;
  };
  // "x\"y\101" is on line 6, "éz\n" on line 7.
  for (const Case& c : {Case{0, 6, 2}, Case{1, 6, 3}, Case{2, 6, 5}, Case{3, 6, 6},
                        Case{4, 7, 2}, Case{6, 7, 3}, Case{7, 7, 4}}) {
    uint64_t line, column;
    // The file is passed again because the decoded text no longer tells how its characters were
    // written or where its lines were broken.
    PoPosition(file, catalog.entries[0], c.offset, &line, &column);
    EXPECT_EQ(line, c.line) << c.offset;
    EXPECT_EQ(column, c.column) << c.offset;
  }
}

struct FaultCase {
  std::string body;  // after kHead, which takes lines 1 to 3
  PoFault fault;
  uint64_t line, column;
  bool has_index;
  uint64_t index = 0;
};

TEST(PoReadTest, FaultsAreToldWithTheirLineColumnAndIndex) {
  // Among n messages the indices have to be 0 to n-1. The 23-digit context exceeds 64 bits and
  // must not wrap round to a small index; with two messages, it leaves entry 1 missing. A second
  // message for one index is kDuplicate when the msgid is the same as well, and kIndexRepeated
  // when it differs. The msgid and msgstr also have to agree on whether they begin and end with a
  // line feed.
  const FaultCase cases[] = {
      {"msgctxt \"4\"\nmsgid \"abc\nmsgstr \"\"\n", PoFault::kEndOfLineInString, 5, 7, true, 4},
      {"msgctxt \"4\"\nmsgid \"abc\r\nmsgstr \"\"\n", PoFault::kEndOfLineInString, 5, 7, true,
       4},
      {"msgctxt \"4\"\nmsgid \"abc", PoFault::kEndOfFileInString, 5, 7, true, 4},
      {"msgctxt \"4\"\nmsgid \"\xc3\xa9\\q\"\n", PoFault::kBadEscape, 5, 9, true, 4},
      {"msgctxt \"4\"\nmsgid \"\\x\"\n", PoFault::kBadEscape, 5, 8, true, 4},
      {"#: t.tbl:6\nmsgid \"a\"\nmsgstr \"\"\n\nmsgfoo \"x\"\n", PoFault::kUnknownKeyword, 8, 1,
       false},
      {"msgctxt \"0\"\nmsgid \"a\" }\n", PoFault::kUnexpected, 5, 11, true, 0},
      // A string after a whole message continues its msgstr.
      {"\"X-A: b\\n\"\nmsgctxt \"0\"\nmsgid \"a\"\nmsgstr \"\"\n", PoFault::kNone, 0, 0, false},
      {"msgctxt \"0\"\nmsgid \"a\"\nmsgstr \"\"\n# c\n\"y\"\n", PoFault::kUnexpected, 8, 0,
       false},
      {"msgstr \"x\"\n", PoFault::kUnexpected, 4, 0, false},
      {"msgctxt \"2\"\n\nmsgstr \"\"\n", PoFault::kMissingMsgid, 4, 0, true, 2},
      {"msgctxt \"2\"\nmsgid \"a\"\n\n", PoFault::kMissingMsgstr, 5, 0, true, 2},
      {"#: t.tbl:3\nmsgid \"a\"\nmsgstr\n", PoFault::kMissingString, 6, 0, true, 3},
      {"msgctxt \"1\"\n#~ msgid \"a\"\n#~ msgstr \"\"\n", PoFault::kMixedObsolete, 5, 0, true, 1},
      {"domain \"d\"\n", PoFault::kDomain, 4, 0, false},
      {"msgctxt \"0\"\nmsgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"\"\n", PoFault::kPlural, 6,
       0, true, 0},
      {"msgctxt \"0\"\nmsgid \"a\"\nmsgstr \"\"\n\nmsgctxt \"0\"\nmsgid \"a\"\nmsgstr \"\"\n",
       PoFault::kDuplicate, 8, 0, true, 0},
      {"msgctxt \"0\"\nmsgid \"a\\n\"\nmsgstr \"b\"\n", PoFault::kNewlines, 6, 0, true, 0},
      {"msgctxt \"0\"\nmsgid \"\\na\"\nmsgstr \"b\"\n", PoFault::kNewlines, 6, 0, true, 0},
      {"msgctxt \"0\"\nmsgid \"a\"\nmsgstr \"b\\n\"\n", PoFault::kNewlines, 6, 0, true, 0},
      {"msgctxt \"0\"\nmsgid \"a\"\nmsgstr \"\xe9\"\n", PoFault::kNotUtf8, 6, 9, false},
      {"msgctxt \"0\"\nmsgid \"a\"\nmsgstr \"\xed\xa0\x80\"\n", PoFault::kNotUtf8, 6, 9, false},
      {"msgctxt \"0\"\nmsgid \"\xe0\x82\x80\"\nmsgstr \"\"\n", PoFault::kNotUtf8, 5, 8, false},
      {"msgctxt \"0\"\nmsgid \"a\0\"\n"s, PoFault::kNulByte, 5, 9, true, 0},
      {"msgctxt \"menu\"\nmsgid \"a\"\nmsgstr \"\"\n", PoFault::kContextNotIndex, 4, 0, false},
      {"msgctxt \"\"\nmsgid \"a\"\nmsgstr \"\"\n", PoFault::kContextNotIndex, 4, 0, false},
      {"#: a.tbl:0 b.tbl:1\nmsgid \"a\"\nmsgstr \"\"\n", PoFault::kIndexUnknown, 5, 0, false},
      {"msgid \"a\"\nmsgstr \"\"\n", PoFault::kIndexUnknown, 4, 0, false},
      {"msgctxt \"0\"\nmsgid \"a\"\nmsgstr \"\"\nmsgctxt \"0\"\nmsgid \"b\"\nmsgstr \"\"\n",
       PoFault::kIndexRepeated, 7, 0, true, 0},
      {"msgctxt \"0\"\nmsgid \"a\"\nmsgstr \"\"\nmsgctxt \"99999999999999999999999\"\n"
       "msgid \"b\"\nmsgstr \"\"\n",
       PoFault::kIndexMissing, 7, 0, true, 1},
      // Two messages, and one of them for entry 2.
      {"msgctxt \"2\"\nmsgid \"a\"\nmsgstr \"\"\nmsgctxt \"0\"\nmsgid \"b\"\nmsgstr \"\"\n",
       PoFault::kIndexMissing, 4, 0, true, 1},
      {"", PoFault::kNoMessages, 0, 0, false},
      {"#~ msgctxt \"0\"\n#~ msgid \"a\"\n#~ msgstr \"\"\n", PoFault::kNoMessages, 0, 0, false},
  };
  for (const FaultCase& c : cases) {
    PoCatalog catalog;
    PoProblem problem;
    const bool read = ReadPo(kHead + c.body, &catalog, &problem);
    // One row expects no fault: there the loose string directly follows the header and so
    // continues its msgstr.
    EXPECT_EQ(read, c.fault == PoFault::kNone) << c.body;
    EXPECT_EQ(problem.fault, c.fault) << c.body;
    EXPECT_EQ(problem.line, c.line) << c.body;
    EXPECT_EQ(problem.column, c.column) << c.body;
    EXPECT_EQ(problem.has_index, c.has_index) << c.body;
    // Without an index the field has no meaning, so its value is not compared.
    if (c.has_index) {
      EXPECT_EQ(problem.index, c.index) << c.body;
    }
  }
}

TEST(PoReadTest, FaultsOfTheWholeFile) {
  // These bodies are whole files, read without kHead in front, so their lines count from 1. The
  // index is not compared here.
  const FaultCase cases[] = {
      {"\xef\xbb\xbf" + kHead, PoFault::kByteOrderMark, 1, 1, false},
      {"msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n",
       PoFault::kCharset, 1, 0, false},
      // Without a header, text beyond ASCII has no charset.
      {"msgctxt \"0\"\nmsgid \"\xc3\xa9\"\nmsgstr \"\"\n", PoFault::kNoCharset, 2, 0, false},
  };
  for (const FaultCase& c : cases) {
    PoCatalog catalog;
    PoProblem problem;
    EXPECT_FALSE(ReadPo(c.body, &catalog, &problem));
    EXPECT_EQ(problem.fault, c.fault) << c.body;
    EXPECT_EQ(problem.line, c.line) << c.body;
    EXPECT_EQ(problem.column, c.column) << c.body;
  }
  // A header that says UTF-8 in other words, or the template's placeholder.
  for (const char* charset : {"utf-8", "UTF8", "CHARSET", "ASCII"}) {
    // The bytes are taken as UTF-8 under each of these names, even under ASCII, which has no such
    // letter.
    EXPECT_EQ(Texts(Read("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset="s + charset +
                         "\\n\"\n\nmsgctxt \"0\"\nmsgid \"\xc3\xa9\"\nmsgstr \"\"\n")),
              std::vector<std::string>{"\xc3\xa9"})
        << charset;
  }
}

// Writes random texts as a template and reads them back, so escapes and wrapping have to undo each
// other exactly.
TEST(PoReadTest, ATemplateReadsAsTheTextsItWasWrittenFrom) {
  // The standard fixes the numbers mt19937 gives for a seed, and taking them by remainder avoids
  // the library's distributions, whose results may differ between implementations. A failing round
  // can thus be repeated elsewhere.
  std::mt19937 random(22);
  // Chosen for what needs an escape or affects wrapping, along with characters of two and three
  // bytes. "<13>" is plain text at this level and has to come back as those four characters.
  const std::vector<std::string> pieces = {"a", " ", "\n", "\"", "\\", "<13>", "\xc3\xa9",
                                           "\xe6\x97\xa5", "-", "(", "!", "\t", "\x7f"};
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string> texts(random() % 6);
    for (std::string& text : texts) {
      const size_t length = random() % 200;
      for (size_t k = 0; k < length; ++k) text += pieces[random() % pieces.size()];
    }
    // A template without entries holds only its header, which ReadPo refuses with kNoMessages.
    if (texts.empty()) continue;
    const PoCatalog catalog = Read(WritePoTemplate(kHeader, texts));
    EXPECT_EQ(Texts(catalog), texts);
    // A template leaves each msgstr empty, so the texts that came back are the msgids.
    EXPECT_EQ(catalog.untranslated, texts.size());
    // The template's header carries the fuzzy flag, but the header is no entry and does not count.
    EXPECT_EQ(catalog.fuzzy, 0u);
  }
}

}  // namespace
}  // namespace strforge
