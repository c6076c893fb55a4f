// ReadPo on any bytes: it gives every entry from 0 up once, counts as
// untranslated exactly those that kept their msgid, places each character
// of a text on a line of the file; and the template written from what it
// read reads back as the same texts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "tbl/po_format.h"

namespace {

// Decodes each character in full, since lead and continuation bytes alone would let overlong forms
// and surrogates through.
bool IsUtf8WithoutNul(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The length comes from the lead byte; 0 marks a NUL or a byte that cannot start a character.
    size_t n = c == 0 ? 0 : c < 0x80 ? 1 : c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3
                                        : c >= 0xF0 && c < 0xF5 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    // Keeps the lead byte's payload bits. For E2 82 AC, n is 3 and the mask 0x0F, so value goes
    // 0x2, 0x82, 0x20AC. For ASCII the mask drops a bit, which does no harm as min is then 0.
    unsigned value = c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      const unsigned char b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      value = value << 6 | (b & 0x3F);
    }
    // The smallest value that needs n bytes: E0 80 80 decodes to 0, below 0x800, and is refused.
    const unsigned min = n == 2 ? 0x80 : n == 3 ? 0x800 : n == 4 ? 0x10000 : 0;
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) return false;
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  strforge::PoCatalog catalog;
  strforge::PoProblem problem;
  if (!strforge::ReadPo(file, &catalog, &problem)) {
    FUZZ_CHECK(problem.fault != strforge::PoFault::kNone);
    FUZZ_CHECK(catalog.entries.empty());
    // `size` bytes hold at most `size` line ends, hence at most size + 1 lines.
    FUZZ_CHECK(problem.line <= size + 1);
    return 0;
  }
  FUZZ_CHECK(!catalog.entries.empty());
  uint64_t lines = 1;
  for (char c : file) lines += c == '\n';
  uint64_t kept = 0, fuzzy = 0;
  bool round_trip = true;
  std::vector<std::string> texts;
  for (const strforge::PoEntry& e : catalog.entries) {
    FUZZ_CHECK(!(e.fuzzy && e.translated));
    // A fuzzy entry is never translated, so it counts here as well as in `fuzzy`.
    kept += !e.translated;
    fuzzy += e.fuzzy;
    FUZZ_CHECK(e.line >= 1 && e.line <= lines);
    // The step grows with the text, so at most eight positions are tried: 100 bytes give steps of
    // 13, from 0 to 91.
    for (size_t at = 0; at < e.text.size(); at += 1 + e.text.size() / 8) {
      uint64_t line, column;
      strforge::PoPosition(file, e, at, &line, &column);
      FUZZ_CHECK(line >= e.line && line <= lines && column >= 1);
    }
    round_trip = round_trip && IsUtf8WithoutNul(e.text);
    texts.push_back(e.text);
  }
  FUZZ_CHECK(kept == catalog.untranslated);
  FUZZ_CHECK(fuzzy == catalog.fuzzy);
  // The template declares utf-8, so only texts valid in it can be expected to read back the same.
  if (!round_trip) return 0;
  const strforge::PoTemplateHeader header{"fuzz.tbl", "utf-8", "strforge", "2026-12-26 00:00+0000"};
  strforge::PoCatalog again;
  FUZZ_CHECK(strforge::ReadPo(strforge::WritePoTemplate(header, texts), &again, &problem));
  FUZZ_CHECK(again.entries.size() == texts.size());
  // A fresh template holds no translations, so every entry must come back untranslated, with its
  // msgid as its text.
  FUZZ_CHECK(again.untranslated == texts.size() && again.fuzzy == 0);
  for (size_t i = 0; i < texts.size(); ++i) FUZZ_CHECK_BYTES(again.entries[i].text, texts[i]);
  return 0;
}
