#include "tbl/codec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace strforge {
namespace {

constexpr bool Escaped(int v) { return v < 32 || v == 127 || v == 160; }

std::bitset<256> MakeEscapeSet() {
  std::bitset<256> set;
  for (int v = 0; v < 256; ++v) set.set(v, Escaped(v));
  return set;
}

// "<v>" for every byte value.
const std::array<std::string, 256>& Escapes() {
  static const std::array<std::string, 256> escapes = [] {
    std::array<std::string, 256> all;
    for (int v = 0; v < 256; ++v) all[v] = "<" + std::to_string(v) + ">";
    return all;
  }();
  return escapes;
}

// Bytes that an escape is made of. Decoding an escape of one of these
// values can complete a new escape with the text around it; decoding any
// other value yields a byte that no escape contains.
bool IsEscapeByte(int v) { return (v >= '0' && v <= '9') || v == '<' || v == '>'; }

// The value of the escape that starts at p, which holds "<", or -1 when
// none does; *length receives its length. Inline: the decoder's inner loop.
inline int EscapeAt(const char* p, const char* end, size_t* length) {
  const size_t room = end - p;
  if (room < 3) return -1;
  const unsigned d0 = static_cast<unsigned char>(p[1]) - unsigned{'0'};
  if (d0 > 9) return -1;
  const unsigned d1 = static_cast<unsigned char>(p[2]) - unsigned{'0'};
  if (d1 > 9) {
    if (p[2] != '>') return -1;
    *length = 3;
    return static_cast<int>(d0);
  }
  if (d0 == 0 || room < 4) return -1;  // no leading zeros
  const unsigned d2 = static_cast<unsigned char>(p[3]) - unsigned{'0'};
  if (d2 > 9) {
    if (p[3] != '>') return -1;
    *length = 4;
    return static_cast<int>(d0 * 10 + d1);
  }
  const unsigned v = d0 * 100 + d1 * 10 + d2;
  if (room < 5 || p[4] != '>' || v > 255) return -1;
  *length = 5;
  return static_cast<int>(v);
}

// The high bit of each of the eight bytes of w that is in EscapeSet (below
// 32, 127 or 160), so that text is passed over eight bytes at a time. Only
// the lowest bit is sure: a borrow can flag the bytes above a match.
uint64_t EscapedBytes(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighs = 0x8080808080808080;
  auto below = [](uint64_t x, uint64_t n) { return (x - n * kOnes) & ~x & kHighs; };
  return below(w, 32) | below(w ^ (127 * kOnes), 1) | below(w ^ (160 * kOnes), 1);
}

// What the encoder writes for each byte value: the byte itself, or its
// escape. Eight bytes are stored at once, of which `length` count, so the
// output needs that much room past the last byte written.
struct ByteText {
  char text[8];
  uint8_t length;
};

constexpr std::array<ByteText, 256> MakeByteTexts() {
  std::array<ByteText, 256> all{};
  for (int v = 0; v < 256; ++v) {
    ByteText& t = all[v];
    if (!Escaped(v)) {
      t.text[0] = static_cast<char>(v);
      t.length = 1;
      continue;
    }
    char digits[3];
    int n = 0;
    for (int rest = v; n == 0 || rest > 0; rest /= 10) {
      digits[n++] = static_cast<char>('0' + rest % 10);
    }
    t.text[t.length++] = '<';
    while (n > 0) t.text[t.length++] = digits[--n];
    t.text[t.length++] = '>';
  }
  return all;
}

constexpr std::array<ByteText, 256> kByteTexts = MakeByteTexts();

#if defined(__SSE2__)
// Copies the 16 * n bytes at `in` to `out` and gives one bit for each of
// them that is in EscapeSet, byte i at bit i.
template <int n>
inline uint64_t CopyLanesToEscaped(const char* in, char* out) {
  uint64_t found = 0;
  for (int k = 0; k < n; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * k), v);
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(31)), v);
    const __m128i del = _mm_cmpeq_epi8(v, _mm_set1_epi8(127));
    const __m128i nbsp = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(160)));
    const __m128i escaped = _mm_or_si128(control, _mm_or_si128(del, nbsp));
    found |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(escaped))} << (16 * k);
  }
  return found;
}
#endif

// Replaces, left to right, every escape whose value lies in [lo, hi]. Only
// exact for ranges without escape bytes: then no replacement can create a
// new escape, and the escapes of different values do not interact.
std::string DecodeRange(std::string_view text, int lo, int hi) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const void* hit = std::memchr(text.data() + i, '<', text.size() - i);
    if (!hit) {
      out.append(text.data() + i, text.size() - i);
      break;
    }
    size_t p = static_cast<const char*>(hit) - text.data();
    out.append(text.data() + i, p - i);
    size_t length = 0;
    int v = EscapeAt(text.data() + p, text.data() + text.size(), &length);
    if (v >= lo && v <= hi && !IsEscapeByte(v)) {
      out.push_back(static_cast<char>(v));
      i = p + length;
    } else {
      out.push_back('<');
      i = p + 1;
    }
  }
  return out;
}

// Replaces the leftmost escape of v until none is left. Escapes start with
// their only "<", so none contains another and the leftmost is the one that
// ends first: pushing the text byte by byte and folding an escape as soon
// as it ends at the top gives the repeated leftmost replacement in one pass,
// including escapes that the decoded byte itself completes.
std::string DecodeValue(const std::string& text, int v) {
  const std::string& escape = Escapes()[v];
  if (text.find(escape) == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out.push_back(c);
    while (out.back() == '>' && out.size() >= escape.size() &&
           out.compare(out.size() - escape.size(), escape.size(), escape) == 0) {
      out.resize(out.size() - escape.size());
      out.push_back(static_cast<char>(v));
    }
  }
  return out;
}

// The full ascending sweep, for text that holds escapes of escape bytes:
// the ranges between those values are decoded in one go each, the values
// themselves one at a time.
std::string DecodeSweep(std::string_view text) {
  std::string w = DecodeRange(text, 0, '0' - 1);
  for (int v = '0'; v <= '9'; ++v) w = DecodeValue(w, v);
  w = DecodeRange(w, '9' + 1, '<' - 1);
  w = DecodeValue(w, '<');
  w = DecodeRange(w, '<' + 1, '>' - 1);
  w = DecodeValue(w, '>');
  return DecodeRange(w, '>' + 1, 255);
}

// The sweep on a few bytes, step by step: the next replacement is the
// leftmost escape of the lowest value the sweep has not yet passed; an
// escape of a lower value stays text for good. Quadratic, so for short
// pieces only.
std::string SweepShort(std::string_view piece) {
  std::string w(piece);
  int pass = 0;
  for (;;) {
    int best = 256;
    size_t at = 0, best_length = 0;
    for (size_t i = 0; i < w.size(); ++i) {
      size_t length = 0;
      int v = w[i] == '<' ? EscapeAt(w.data() + i, w.data() + w.size(), &length) : -1;
      if (v >= pass && v < best) {
        best = v;
        at = i;
        best_length = length;
      }
    }
    if (best == 256) return w;
    pass = best;
    w.replace(at, best_length, 1, static_cast<char>(best));
  }
}

// Where the piece that an escape of an escape byte at `p` belongs to ends:
// at the first byte that no escape is made of, or at an escape of any other
// value. Neither can ever be part of a new escape, so the sweep of the
// whole text is the sweep of each such piece on its own.
const char* PieceEnd(const char* p, const char* end) {
  while (p < end && IsEscapeByte(static_cast<unsigned char>(*p))) {
    size_t length = 0;
    int v = *p == '<' ? EscapeAt(p, end, &length) : -1;
    if (v < 0) {
      ++p;
    } else if (IsEscapeByte(v)) {
      p += length;
    } else {
      break;
    }
  }
  return p;
}

}  // namespace

const std::bitset<256> EscapeSet = MakeEscapeSet();

int ParseEscape(std::string_view text, size_t* length) {
  if (text.empty() || text[0] != '<') return -1;
  return EscapeAt(text.data(), text.data() + text.size(), length);
}

size_t EncodedRoom(size_t entry_size) { return 5 * entry_size + 8; }

char* EncodeTextAt(std::string_view entry, char* o) {
  const char* p = entry.data();
  const char* const end = p + entry.size();
  auto put = [&o](unsigned char c) {
    const ByteText& t = kByteTexts[c];
    std::memcpy(o, t.text, sizeof t.text);
    o += t.length;
  };
#if defined(__SSE2__)
  // 64 bytes a step while so many are left, as the decoder does: most
  // runs between escaped bytes are shorter, so the first step mostly finds
  // one, and the jump out is foreseen. The output has room for the step:
  // EncodedRoom leaves five bytes for each byte still to come.
  while (end - p >= 64) {
    const uint64_t found = CopyLanesToEscaped<4>(p, o);
    if (found == 0) {
      p += 64;
      o += 64;
      continue;
    }
    const size_t plain = static_cast<size_t>(std::countr_zero(found));
    p += plain;
    o += plain;
    put(static_cast<unsigned char>(*p++));
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    // Eight plain bytes are copied as they are read; only the ones before
    // the first escaped byte of them count.
    while (end - p >= 8) {
      uint64_t w;
      std::memcpy(&w, p, sizeof w);
      std::memcpy(o, &w, sizeof w);
      const uint64_t found = EscapedBytes(w);
      if (found == 0) {
        p += 8;
        o += 8;
        continue;
      }
      const size_t plain = static_cast<size_t>(std::countr_zero(found)) / 8;
      p += plain;
      o += plain;
      put(static_cast<unsigned char>(*p++));
    }
  }
  while (p < end) put(static_cast<unsigned char>(*p++));
  return o;
}

void EncodeTextTo(std::string_view entry, std::string* out) {
  const size_t used = out->size();
  out->resize(used + EncodedRoom(entry.size()));
  out->resize(EncodeTextAt(entry, out->data() + used) - out->data());
}

std::string EncodeText(std::string_view entry) {
  std::string out;
  EncodeTextTo(entry, &out);
  return out;
}

namespace {

#if defined(__SSE2__)
// Copies the 16 * n bytes at `in` to `out` and gives one bit for each "<"
// among them, byte i at bit i.
template <int n>
inline uint64_t CopyLanesToEscape(const char* in, char* out) {
  const __m128i less = _mm_set1_epi8('<');
  uint64_t found = 0;
  for (int k = 0; k < n; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * k), v);
    const auto bits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, less)));
    found |= uint64_t{bits} << (16 * k);
  }
  return found;
}

// CopyToEscape's steps of 64 bytes, then of 16, while so many are left;
// true at a "<", with *p and *o moved to it.
template <int n>
inline bool CopyStepsToEscape(const char** p, const char* end, char** o) {
  while (end - *p >= 16 * n) {
    const uint64_t at = CopyLanesToEscape<n>(*p, *o);
    const size_t plain = at != 0 ? static_cast<size_t>(std::countr_zero(at)) : 16 * n;
    *p += plain;
    *o += plain;
    if (at != 0) return true;
  }
  return false;
}
#endif

// Copies the bytes from *p up to the next "<" or the end to *o, many at a
// time where so many are left (the output has room for them: decoding
// never lengthens, so it is never ahead of the input). True when a "<"
// stops it. Most runs between escapes are shorter than 64 bytes: the first
// step of 64 then finds the "<", and the jump out of the loop is foreseen.
inline bool CopyToEscape(const char** p, const char* end, char** o) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighs = 0x8080808080808080;
  if (*p < end && **p == '<') return true;  // escapes often come in a row
#if defined(__SSE2__)
  if (CopyStepsToEscape<4>(p, end, o) || CopyStepsToEscape<1>(p, end, o)) return true;
#endif
  const char* in = *p;
  char* out = *o;
  bool found = false;
  if constexpr (std::endian::native == std::endian::little) {
    while (end - in >= 8) {
      uint64_t w;
      std::memcpy(&w, in, sizeof w);
      std::memcpy(out, &w, sizeof w);
      const uint64_t x = w ^ ('<' * kOnes);
      const uint64_t hits = (x - kOnes) & ~x & kHighs;
      if (hits != 0) {
        const size_t plain = static_cast<size_t>(std::countr_zero(hits)) / 8;
        *p = in + plain;
        *o = out + plain;
        return true;
      }
      in += 8;
      out += 8;
    }
  }
  while (in < end && !(found = *in == '<')) *out++ = *in++;
  *p = in;
  *o = out;
  return found;
}

}  // namespace

// One pass: an escape of a byte that no escape is made of is decoded where
// it stands, since its byte can never complete a new one. Only the run of
// escape bytes around an escape of "<", ">" or a digit needs the sweep.
char* DecodeTextAt(std::string_view text, char* o) {
  const char* p = text.data();
  const char* const end = p + text.size();
  const char* settled = p;  // bytes before it belong to no piece
  while (CopyToEscape(&p, end, &o)) {
    size_t length = 0;
    int v = EscapeAt(p, end, &length);
    if (v < 0) {
      *o++ = *p++;
    } else if (!IsEscapeByte(v)) {
      *o++ = static_cast<char>(v);
      p += length;
      settled = p;
    } else {
      const char* start = p;
      while (start > settled && IsEscapeByte(static_cast<unsigned char>(start[-1]))) --start;
      const char* stop = PieceEnd(p, end);
      if (start == p && stop == p + length) {
        // The escape is the whole piece: its byte has nothing to join.
        *o++ = static_cast<char>(v);
      } else {
        const std::string_view piece(start, stop - start);
        const std::string swept = piece.size() <= 32 ? SweepShort(piece) : DecodeSweep(piece);
        o -= p - start;  // those bytes were copied as they stood
        std::memcpy(o, swept.data(), swept.size());
        o += swept.size();
      }
      p = settled = stop;
    }
  }
  return o;
}

namespace {

#if defined(__SSE2__)
// One bit for each of the 16 places from `p` on where a "<" stands before a
// digit; p[16] is read for the last of them.
inline uint32_t EscapeStartsAt(const char* p) {
  const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
  const __m128i digit = _mm_sub_epi8(next, _mm_set1_epi8('0'));
  const __m128i is_digit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
  const __m128i less = _mm_cmpeq_epi8(here, _mm_set1_epi8('<'));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_and_si128(less, is_digit)));
}
#endif

}  // namespace

size_t FindEscapeStart(std::string_view text, size_t from) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* p = begin + std::min(from, text.size());
#if defined(__SSE2__)
  // Sixteen places at a time, each "<" and the byte after it together: no
  // call and no jump for each "<" that no digit follows.
  if (end - p >= 17) {
    for (; end - p >= 17; p += 16) {
      const uint32_t at = EscapeStartsAt(p);
      if (at != 0) return static_cast<size_t>(p - begin) + std::countr_zero(at);
    }
    // The last places once more, from 17 bytes before the end: those
    // before `p` were looked at already and hold none.
    const char* last = end - 17;
    const uint32_t at = EscapeStartsAt(last);
    return at != 0 ? static_cast<size_t>(last - begin) + std::countr_zero(at)
                   : std::string_view::npos;
  }
#endif
  for (; end - p >= 2; ++p) {
    if (*p == '<' && static_cast<unsigned char>(p[1]) - unsigned{'0'} <= 9) {
      return static_cast<size_t>(p - begin);
    }
  }
  return std::string_view::npos;
}

bool MayHoldEscape(std::string_view text) {
  return FindEscapeStart(text) != std::string_view::npos;
}

std::string DecodeText(std::string_view text) {
  if (text.find('<') == std::string_view::npos) return std::string(text);
  std::string out(text.size(), '\0');
  out.resize(DecodeTextAt(text, out.data()) - out.data());
  return out;
}

}  // namespace strforge
