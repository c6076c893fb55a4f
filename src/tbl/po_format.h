// The gettext PO form of a table, for translation tools: a template (.pot)
// written from the entries' texts, and PO files read back into them. The
// texts here are UTF-8 with a line feed as itself; what the game's code page
// makes of them is the caller's concern.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace strforge {

// What a template's header names besides the fields every one has.
struct PoTemplateHeader {
  std::string table_name;     // Project-Id-Version: the package a translation is of
  std::string code_page;      // X-Code-Page: the page the table's bytes are in
  std::string generator;      // X-Generator, such as "strforge 1.00"
  std::string creation_date;  // POT-Creation-Date, as PoDate writes it
};

// A template: the header as gettext's own templates have it (marked fuzzy,
// with the placeholders msginit fills in), then for each text, in order,
// a message with the context its index, a "#: TABLE:INDEX" reference, the
// text as msgid and an empty msgstr. Strings are wrapped as gettext's tools
// wrap them, so that msgcat gives the file back byte for byte.
std::string WritePoTemplate(const PoTemplateHeader& header, const std::vector<std::string>& texts);

// `keyword` and `text` as a PO string: escaped, and wrapped at 79 columns
// where gettext's tools wrap it, ending in LF.
void WritePoString(std::string_view keyword, std::string_view text, std::string* out);

// "YYYY-MM-DD HH:MM+0000" for a time in seconds since 1970 (UTC).
std::string PoDate(int64_t seconds);

// One entry of the table as a PO file gives it.
struct PoEntry {
  std::string text;        // its msgstr when translated, else its msgid
  bool translated = false; // the text is a msgstr
  bool fuzzy = false;      // marked fuzzy (so the msgid was kept)
  uint64_t line = 0;       // where the message begins, from 1
  // Where `text` was read: each string of the file that makes it up, with
  // the offset in `text` it begins at and the offset in the file of its
  // opening quote. PoPosition turns an offset in `text` into a line and a
  // column.
  struct Piece {
    size_t text_offset;
    size_t file_offset;
  };
  std::vector<Piece> pieces;
};

// What is wrong with a PO file; the first fault found is the one told.
enum class PoFault {
  kNone,
  kByteOrderMark,        // the file begins with EF BB BF
  kNulByte,              // a NUL byte
  kNotUtf8,              // a string's bytes are not UTF-8
  kEndOfLineInString,    // a string runs into the end of its line
  kEndOfFileInString,    // ... or of the file
  kBadEscape,            // a backslash before a character that has no escape
  kUnknownKeyword,       // a word that is no keyword of the format
  kUnexpected,           // a token where the format has none (`detail` says which)
  kMissingMsgid,         // msgctxt not followed by msgid
  kMissingMsgstr,        // msgid not followed by msgstr
  kMissingString,        // a keyword without a string
  kMixedObsolete,        // an entry partly marked #~
  kDomain,               // a domain directive
  kDuplicate,            // a second message of the same context and msgid
  kCharset,              // a charset other than UTF-8 (`detail`)
  kNoCharset,            // text beyond ASCII in a file without a header naming its charset
  kPlural,               // a plural message
  kNewlines,             // msgstr does not begin or end with \n as msgid does (`detail`)
  kContextNotIndex,      // msgctxt is no index, nor ends in ":" and one (`detail`)
  kIndexUnknown,         // no msgctxt, and no reference tells the entry's index
  kIndexRepeated,        // a second message for an index (first at `other_line`)
  kIndexMissing,         // no message for `index`; `line` names one past the others' range
  kNoMessages,           // not a single message
  // The text of entry `index` through the game's code page `page`, at the
  // character `character` (its bytes in `detail`):
  kNotInPage,    // a character the page cannot hold
  kNotUtf8Text,  // bytes that are no UTF-8, which escapes such as \377 made
};

class CodePage;

struct PoProblem {
  PoFault fault = PoFault::kNone;
  uint64_t line = 0;    // from 1; 0 when no line is to blame
  uint64_t column = 0;  // in characters, from 1; 0 when the whole line is meant
  bool has_index = false;
  uint64_t index = 0;       // the entry the message is for, when known
  uint64_t other_line = 0;  // the first message of a repeated one
  uint64_t count = 0;       // kIndexMissing: how many messages the file holds
  std::string detail;       // the keyword, token, charset or string concerned
  char32_t character = 0;   // kNotInPage
  const CodePage* page = nullptr;
};

// What a whole PO file gives: its entries in index order, and how many of
// them kept the original text (untranslated, `fuzzy` of those fuzzy).
struct PoCatalog {
  std::vector<PoEntry> entries;
  uint64_t untranslated = 0;
  uint64_t fuzzy = 0;
};

// Reads the messages of a PO file or template: entry i from the message
// whose msgctxt is i (or ends in ":i"), or, without one, whose "#:"
// reference ends in ":i". Obsolete messages (#~) are ignored. False, with
// *problem told, when the file is not well-formed as gettext's msgfmt
// --check takes it, holds a plural message, or does not name each index
// from 0 up exactly once.
bool ReadPo(std::string_view file, PoCatalog* catalog, PoProblem* problem);

// The line (from 1) and column (in characters, from 1) in `file` where the
// character at `offset` in entry.text was written.
void PoPosition(std::string_view file, const PoEntry& entry, size_t offset, uint64_t* line,
                uint64_t* column);

}  // namespace strforge
