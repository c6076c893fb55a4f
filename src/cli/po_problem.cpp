/*
 * Turns a PoProblem into one line of text for the user. PoProblemText builds the place from the
 * line, column and entry index, and appends the sentence that What picks by the fault. The role of
 * `detail` changes with the fault: text to quote, a word set into the sentence, a number in text
 * form or raw bytes. Whoever fills in a PoProblem must therefore match the case that reads it.
 */
#include "cli/po_problem.h"

#include "cli/wording.h"

namespace strforge {
namespace {

std::string Quoted(std::string_view text) { return "\"" + PrintablePath(text) + "\""; }

std::string What(const PoProblem& p) {
  switch (p.fault) {
    case PoFault::kNone: return "no problem";
    case PoFault::kByteOrderMark:
      return "the file begins with EF BB BF, the byte-order mark of UTF-8, which gettext's "
             "tools refuse; save it without the mark";
    case PoFault::kNulByte: return "a NUL byte, which no PO file holds";
    case PoFault::kNotUtf8:
      return "bytes that are not UTF-8, the charset of the file; save it as UTF-8";
    case PoFault::kEndOfLineInString:
      return "a string runs into the end of its line: end it with \", and write a line "
             "break inside it as \\n";
    case PoFault::kEndOfFileInString: return "a string runs into the end of the file";
    case PoFault::kBadEscape:
      return Quoted(p.detail) + " is no escape of the PO format (a backslash is written \\\\)";
    case PoFault::kUnknownKeyword: return Quoted(p.detail) + " is no keyword of the PO format";
    case PoFault::kUnexpected:
      // A detail that is just a quote mark stands for a string in the wrong place; it gets words
      // of its own, as quoting it would print three quote marks in a row.
      return p.detail == "\"" ? std::string("a string where a keyword belongs")
                              : Quoted(p.detail) + " where the PO format does not take it";
    case PoFault::kMissingMsgid: return "msgctxt is not followed by msgid";
    case PoFault::kMissingMsgstr: return "the message has no msgstr";
    case PoFault::kMissingString: return p.detail + " is not followed by a string";
    case PoFault::kMixedObsolete: return "the message is marked obsolete (#~) only in part";
    case PoFault::kDomain:
      return "a domain directive: a table's PO file holds the messages of that table only";
    case PoFault::kDuplicate:
      return "the message is there twice, the first time at line " + Grouped(p.other_line);
    case PoFault::kCharset:
      return "the header names the charset " + Quoted(p.detail) +
             ", and strforge reads PO files in UTF-8; convert it first (msgconv "
             "--to-code=UTF-8)";
    case PoFault::kNoCharset:
      return "text beyond ASCII, and no header names its charset (\"Content-Type: "
             "text/plain; charset=UTF-8\")";
    case PoFault::kPlural:
      return "a plural message (msgid_plural), and an entry of a table has one text";
    case PoFault::kNewlines:
      // The detail is set in as the verb of the sentence, so it has to be a word such as "begin"
      // or "end", not text from the file.
      return "msgid and msgstr do not both " + p.detail +
             " with \\n; a translation keeps the original's leading and trailing line "
             "breaks";
    case PoFault::kContextNotIndex:
      return "msgctxt " + Quoted(p.detail) +
             " tells no entry: it is the entry's index, or ends in \":\" and the index";
    case PoFault::kIndexUnknown:
      return "the message has no msgctxt, and no \"#:\" reference that ends in \":\" and "
             "the entry's index";
    case PoFault::kIndexRepeated:
      return "a second message for entry " + Grouped(p.index) + "; the first is at line " +
             Grouped(p.other_line);
    case PoFault::kIndexMissing:
      // Here `index` is the entry without a message, while `detail` holds, as text, the index that
      // is too high. Indexes count from 0: with 10 messages the last possible one is 9, so a
      // message for entry 12 means that some entry below 10 has none. The count must be at least 1
      // for the subtraction to make sense.
      return "there is no message for entry " + Grouped(p.index) + ": the file holds " +
             Count(p.count, "message", "messages") + ", and this one is for entry " +
             p.detail + ", past the last index they can have, " + Grouped(p.count - 1);
    case PoFault::kNoMessages: return "the file holds no message; there is nothing to import";
    case PoFault::kNotInPage:
      return NotInCodePage(p.character, p.detail, p.page);
    case PoFault::kNotUtf8Text:
      // The detail holds the raw bytes, shown in hex because they do not form valid text. Its size
      // picks singular or plural here and again at the verb, so the two tests must agree.
      return std::string(p.detail.size() == 1 ? "the byte " : "the bytes ") + HexBytes(p.detail) +
             ", which escapes of the PO format make, " +
             (p.detail.size() == 1 ? "is" : "are") + " not UTF-8, so no character of " +
             CodePageName(p.page) +
             " stands for them, and nothing was imported; write the byte of the table as <n>";
  }
  // Reached only by a fault value without a case above; the text after the place is then empty.
  // With no default label, compilers that check switches over enums can report a new enumerator
  // left out here.
  return {};
}

}  // namespace

std::string PoProblemText(const PoProblem& problem) {
  std::string place;
  if (problem.line) {
    place = "line " + Grouped(problem.line);
    if (problem.column) place += ", column " + Grouped(problem.column);
    // For kIndexMissing the index names the entry that has no message, not the message at this
    // line, so showing it in the place would mislead; What names it in the sentence instead.
    if (problem.has_index && problem.fault != PoFault::kIndexMissing) {
      place += " (entry " + Grouped(problem.index) + ")";
    }
    place += ": ";
  }
  return place + What(problem);
}

}  // namespace strforge
