#include "tbl/txt_checks.h"

#include "tbl/utf.h"

namespace strforge {
namespace {

// How many code units of line 1 are looked at: enough to tell UTF-16 from
// text that only happens to hold a NUL, few enough that a letter outside
// Latin-1 further on does not hide it.
constexpr size_t kUtf16Probe = 32;

}  // namespace

bool IsUtf8(std::string_view text, uint64_t* letters) {
  *letters = 0;
  size_t length = 0;
  for (size_t at = 0; at < text.size(); at += length) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      length = 1;
      continue;
    }
    if (NextUtf8(text, at, &length) == static_cast<char32_t>(-1)) return false;
    ++*letters;
  }
  return true;
}

void CheckEncoding(std::string_view text, size_t first_line, TxtFindings* findings) {
  CheckMarks(text, first_line, findings);
  if (text.substr(0, first_line).starts_with("\xEF\xBB\xBF")) {
    findings->utf8_text = IsUtf8(text.substr(3), &findings->utf8_letters);
  }
}

void CheckMarks(std::string_view text, size_t first_line, TxtFindings* findings) {
  const std::string_view line = text.substr(0, first_line);
  size_t mark = 0;
  if (line.starts_with("\xEF\xBB\xBF")) {
    findings->bom = TxtBom::kUtf8;
  } else if (line.starts_with("\xFF\xFE")) {
    findings->bom = TxtBom::kUtf16Little;
    mark = 2;
  } else if (line.starts_with("\xFE\xFF")) {
    findings->bom = TxtBom::kUtf16Big;
    mark = 2;
  }
  // Every code unit holds one NUL, always on the same side; two units at
  // least, as one could be a letter and a stray NUL.
  const std::string_view units = line.substr(mark, 2 * kUtf16Probe);
  if (units.size() < 4) return;
  const bool little = units[0] != '\0' && units[1] == '\0';
  const bool big = units[0] == '\0' && units[1] != '\0';
  if (!little && !big) return;
  for (size_t i = 0; i + 1 < units.size(); i += 2) {
    const bool nul_first = units[i] == '\0', nul_second = units[i + 1] == '\0';
    if (nul_first == nul_second || nul_second != little) return;
    // Text, not the count and offsets of a .tbl read as text, whose low
    // bytes are as often control bytes.
    const unsigned char letter = static_cast<unsigned char>(little ? units[i] : units[i + 1]);
    if (letter < 32 && letter != '\t' && letter != '\n' && letter != '\r') return;
  }
  findings->utf16 = little ? TxtUtf16::kLittle : TxtUtf16::kBig;
}

}  // namespace strforge
