/*
 * Turns what the load found in the bytes of a .txt into warning lines that tell the effect on the
 * table. The lines go to the caller's list in a fixed order: byte-order mark, line ends, NUL
 * bytes, replacement character. Findings about single entries pass through the list's Each, which
 * caps them, while those about the whole file are added once.
 */
#include "cli/txt_byte_warnings.h"

#include "cli/wording.h"

namespace strforge {
namespace {

}  // namespace

void AddTxtByteWarnings(const std::vector<std::string>& items, const TxtFindings& f,
                        WarningList* warnings) {
  // The total takes in the lines past `items` that were only counted: 1000 entries kept and 25
  // lines past them make 1025.
  const std::string gets =
      "the table gets " + Count(items.size() + f.lines_past, "entry", "entries");
  struct Mark {
    const char* bytes;
    const char* name;
    size_t length;
  };
  const Mark marks[] = {{"", "", 0},
                        {"EF BB BF", "UTF-8", 3},
                        {"FF FE", "UTF-16 little-endian", 2},
                        {"FE FF", "UTF-16 big-endian", 2}};
  // The finding's value is the row index, so the rows must stay in the order of TxtBom's values,
  // and a new mark needs its row here.
  const Mark& mark = marks[static_cast<size_t>(f.bom)];
  // UTF-16 text is refused by the load (TblStep::kLoadTxtUtf16Text).
  if (f.bom == TxtBom::kUtf8 && f.utf8_text) {
    // The mark says the whole file is UTF-8, and so it is: dropping the
    // mark alone would leave its letters in UTF-8, unseen.
    const std::string letters =
        f.utf8_letters == 0 ? std::string()
        : f.utf8_letters == 1
            ? ", and its 1 letter outside ASCII the 2 to 4 bytes of its UTF-8 form"
            : ", and each of its " + Grouped(f.utf8_letters) +
                  " letters outside ASCII the 2 to 4 bytes of its UTF-8 form";
    warnings->Add("the file begins with EF BB BF, the byte-order mark of UTF-8, and is UTF-8 "
                  "throughout: it was saved as UTF-8, and the tool reads 8-bit bytes as they "
                  "stand, so " + EntryName(0) + " gets these 3 bytes in front of its text" +
                  letters +
                  "; import it with /cp: naming the game's code page (such as /cp:1252), or "
                  "save it in that code page (\"ANSI\" in Notepad)");
  } else if (f.bom != TxtBom::kNone) {
    // A UTF-8 mark comes here too when the text is not UTF-8 throughout, so this wording neither
    // counts letters nor suggests /cp:.
    warnings->Add("the file begins with " + std::string(mark.bytes) + ", the byte-order mark of " +
                  mark.name + ", and the tool reads 8-bit bytes as they stand: " + EntryName(0) +
                  " gets these " + Grouped(mark.length) +
                  " bytes in front of its text; harmless if the game's own text begins so, "
                  "otherwise save the file without a byte-order mark");
  }

  // A file with LF alone gets one warning for the whole; naming its line feeds entry by entry as
  // well would only repeat it.
  if (f.lf_only_lines > 0) {
    warnings->Add("the file holds line feeds (LF) but not a single CR: its line ends were "
                  "turned into LF, so it is read with LF line ends, and " + gets +
                  ", one a line; give it back CR LF line ends, which an export writes "
                  "between entries and other tools keep");
  } else {
    warnings->Each(f.lone_lf, [](const TxtSighting& s) {
      return EntryName(s.line) +
             " holds a line feed (LF) that does not follow a CR: the entry keeps the LF and "
             "the text after it, up to the next CR; lines end with CR LF, and an LF that "
             "belongs in an entry is written <10>";
    });
  }

  // UTF-16 puts a NUL byte beside every ASCII character, so in such text these warnings would tell
  // of the encoding and not of stray NULs.
  if (f.utf16 == TxtUtf16::kNone) {
    warnings->Each(f.nul_in_line, [](const TxtSighting& s) {
      // `s.bytes` counts the NUL itself: 1 means nothing stood after it, 4 means three more bytes
      // are dropped with it.
      const std::string dropped =
          s.bytes == 1 ? "the NUL, the last byte of its line, is dropped"
                       : "the last " + Grouped(s.bytes) + " bytes of its line, from the NUL on, "
                         "are dropped";
      return EntryName(s.line) + " holds a NUL byte, which ends the entry: " + dropped +
             "; remove the NUL, or write <0> where the entry needs that byte";
    });
    if (f.nul_end_line > 0) {
      const std::string after =
          f.unread == 0
              ? "nothing follows the NUL"
              : "the " + Count(f.unread, "byte after the NUL is", "bytes after the NUL are") +
                    " not read";
      warnings->Add("line " + Grouped(f.nul_end_line + 1) +
                    " begins with a NUL byte, which ends the text: " + gets + ", and " + after +
                    "; remove the NUL, or write <0> where an entry needs that byte");
    }
  }

  warnings->Each(f.replacement, [](const TxtSighting& s) {
    return EntryName(s.line) +
           " holds EF BF BD, the UTF-8 form of U+FFFD, the replacement character: an editor "
           "writes it for bytes it could not read, and the .tbl gets these 3 bytes instead of "
           "what stood there; harmless if the game's own text holds them, otherwise make the "
           "edit again on a fresh export, in an editor set to the game's 8-bit code page";
  });
}

}  // namespace strforge
