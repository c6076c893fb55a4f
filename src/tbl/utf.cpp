/*
 * Decodes UTF-8 one character at a time, encodes single characters, and converts UTF-16 by joining
 * surrogate pairs and passing each character to AppendUtf8. Bad input is reported by value and
 * position, and the functions share no state.
 */
#include "tbl/utf.h"

#include <cstdint>

namespace strforge {

// The caller must pass an index below text.size(); only the continuation bytes are checked against
// the end.
char32_t NextUtf8(std::string_view text, size_t at, size_t* length) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned b0 = byte(0);
  *length = 1;
  if (b0 < 0x80) return b0;
  size_t need;
  char32_t c;
  char32_t min;
  // C0 and C1 could only begin overlong forms, and F5 and up only values past U+10FFFF, so no
  // range takes them.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1, c = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2, c = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3, c = b0 & 0x07, min = 0x10000;
  } else {
    return static_cast<char32_t>(-1);
  }
  for (size_t i = 1; i <= need; ++i) {
    if (at + i >= text.size() || (byte(i) & 0xC0) != 0x80) {
      *length = i;
      return static_cast<char32_t>(-1);
    }
    c = (c << 6) | (byte(i) & 0x3F);
    // An overlong form, a surrogate or a value past U+10FFFF is known by
    // the first continuation byte: the sequence breaks off there.
    if (i == 1) {
      // low and high bound what the sequence can still become. ED A0 gives c = 0x360, so 0xD800 to
      // 0xD83F, all surrogates; E0 80 reaches at most 0x3F, below min 0x800.
      const char32_t low = c << (6 * (need - 1));
      const char32_t high = low | ((char32_t{1} << (6 * (need - 1))) - 1);
      if (high < min || low > 0x10FFFF || (low >= 0xD800 && high <= 0xDFFF)) {
        *length = 1;
        return static_cast<char32_t>(-1);
      }
    }
  }
  *length = need + 1;
  return c;
}

void AppendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool Utf16ToUtf8(std::string_view bytes, bool big_endian, std::string* out, size_t* bad_unit) {
  const size_t units = bytes.size() / 2;
  const auto unit = [&](size_t i) -> char32_t {
    const unsigned a = static_cast<unsigned char>(bytes[2 * i]);
    const unsigned b = static_cast<unsigned char>(bytes[2 * i + 1]);
    return big_endian ? (a << 8 | b) : (b << 8 | a);
  };
  // Every unit of sound text gives at least one byte, a pair four, so this is a lower bound.
  out->reserve(out->size() + units);
  for (size_t i = 0; i < units; ++i) {
    char32_t c = unit(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 &&
        unit(i + 1) <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of i skips the
      // second half, which would otherwise fail as a lone one.
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      *bad_unit = i;
      return false;
    }
    AppendUtf8(c, out);
  }
  if (bytes.size() % 2 != 0) {
    *bad_unit = units;
    return false;
  }
  return true;
}

}  // namespace strforge
