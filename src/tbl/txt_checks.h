// What the reader of a .txt file sees in its bytes that an export never
// writes there: the signs that an editor or a script changed the file. The
// cut into lines fills them as it goes (txt_format.cpp); the import's
// warnings put them into words (cli/diagnostics.cpp). None of them changes
// what is read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace strforge {

// One line where a kind of bytes was seen, with a figure of that kind.
struct TxtSighting {
  uint64_t line = 0;   // counted from 0, like the entry the line becomes
  uint64_t bytes = 0;  // how many bytes it concerns, where the kind says
};

// The lines where one kind was seen: the first few with their figures,
// how many lines in all, and the last.
struct TxtSightings {
  static constexpr size_t kKept = 3;

  uint64_t count = 0;
  TxtSighting first[kKept];
  uint64_t last_line = 0;

  void Add(uint64_t line, uint64_t bytes = 0) {
    if (count < kKept) first[count] = {line, bytes};
    ++count;
    last_line = line;
  }
};

// The byte-order mark at the start of a file.
enum class TxtBom : uint8_t { kNone, kUtf8, kUtf16Little, kUtf16Big };
// Text in UTF-16: the bytes of line 1, after any mark, hold a NUL in every
// other byte, beside a letter (a byte of 32 or more, a tab, a CR or an LF). The
// load refuses such a file (TblStep::kLoadTxtUtf16Text).
enum class TxtUtf16 : uint8_t { kNone, kLittle, kBig };

struct TxtFindings {
  uint64_t file_size = 0;
  TxtBom bom = TxtBom::kNone;
  // After a UTF-8 mark: whether the rest of the file is UTF-8 throughout,
  // and how many letters outside ASCII it then holds.
  bool utf8_text = false;
  uint64_t utf8_letters = 0;
  TxtUtf16 utf16 = TxtUtf16::kNone;
  // Lines whose text holds an LF that does not come right after a CR.
  TxtSightings lone_lf;
  // The text holds LF bytes and not a single CR: its line ends were turned
  // into LF, so its lines end at LF, and this is how many it has. 0
  // otherwise.
  uint64_t lf_only_lines = 0;
  // Lines whose text a NUL byte ends early; the figure is how many bytes of
  // the line, the NUL included, are dropped.
  TxtSightings nul_in_line;
  // The line, after the first, at whose start a NUL ends the text (0: none),
  // and how many bytes of the file follow that NUL.
  uint64_t nul_end_line = 0;
  uint64_t unread = 0;
  // Lines whose text holds EF BF BD, the UTF-8 form of U+FFFD.
  TxtSightings replacement;

  // The lines past the most that a table takes (kTblMostEntries), which the
  // load counts and looks at but does not keep: how many, those that are
  // empty (the file's last line aside), whether the last is, and those whose
  // entries still hold escape text once decoded, the first of them kept.
  uint64_t lines_past = 0;
  TxtSightings empty_past;
  bool last_empty_past = false;
  TxtSightings escape_text_past;
  std::string escape_text_entries[TxtSightings::kKept];

  // The kept entries that the load only counted, in order, with the length
  // the save gives each: those too long for any table once the save decodes
  // them (65,536 bytes or more), and those that begin past the bytes a
  // 16-bit offset can name. Of such an entry the load keeps only what its
  // warnings show.
  std::vector<TxtSighting> overlong;
};

// The UTF-8 form of U+FFFD, the character an editor puts where it could
// not read a byte.
inline constexpr std::string_view kUtf8Replacement = "\xEF\xBF\xBD";

// Whether the text is UTF-8 throughout, with *letters the characters
// outside ASCII it holds.
bool IsUtf8(std::string_view text, uint64_t* letters);

// Notes the byte-order mark that `text` begins with and whether its first
// line, `first_line` bytes with all that a NUL drops from it, is UTF-16.
void CheckEncoding(std::string_view text, size_t first_line, TxtFindings* findings);
// CheckEncoding without the look at the rest of the file after a UTF-8
// mark, for a file whose first bytes are all that is held.
void CheckMarks(std::string_view text, size_t first_line, TxtFindings* findings);

}  // namespace strforge
