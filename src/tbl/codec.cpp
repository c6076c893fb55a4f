#include "tbl/codec.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace strforge {
namespace {

std::bitset<256> MakeEscapeSet() {
  std::bitset<256> set;
  for (int v = 0; v < 32; ++v) set.set(v);
  set.set(127);
  set.set(160);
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

// The high bit of each of the eight bytes at p that is in EscapeSet (below
// 32, 127 or 160), so that text is passed over eight bytes at a time. Only
// the lowest bit is sure: a borrow can flag the bytes above a match.
uint64_t EscapedBytes(const char* p) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighs = 0x8080808080808080;
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  auto below = [](uint64_t x, uint64_t n) { return (x - n * kOnes) & ~x & kHighs; };
  return below(w, 32) | below(w ^ (127 * kOnes), 1) | below(w ^ (160 * kOnes), 1);
}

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

void EncodeTextTo(std::string_view entry, std::string* out) {
  const auto& escapes = Escapes();
  const char* p = entry.data();
  const size_t n = entry.size();
  size_t start = 0;
  auto escape = [&](size_t at) {
    out->append(p + start, at - start);
    out->append(escapes[static_cast<unsigned char>(p[at])]);
    start = at + 1;
  };
  size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    while (i + 8 <= n) {
      const uint64_t found = EscapedBytes(p + i);
      if (found == 0) {
        i += 8;
      } else {
        i += std::countr_zero(found) / 8;
        escape(i++);
      }
    }
  }
  for (; i < n; ++i) {
    if (EscapeSet[static_cast<unsigned char>(p[i])]) escape(i);
  }
  out->append(p + start, n - start);
}

std::string EncodeText(std::string_view entry) {
  std::string out;
  out.reserve(entry.size());
  EncodeTextTo(entry, &out);
  return out;
}

// One pass: an escape of a byte that no escape is made of is decoded where
// it stands, since its byte can never complete a new one. Only the run of
// escape bytes around an escape of "<", ">" or a digit needs the sweep.
std::string DecodeText(std::string_view text) {
  if (text.empty()) return std::string();
  const char* p = text.data();
  const char* const end = p + text.size();
  const char* lt = static_cast<const char*>(std::memchr(p, '<', text.size()));
  if (!lt) return std::string(text);
  std::string out(text.size(), '\0');  // decoding never lengthens
  char* o = out.data();
  const char* settled = p;  // bytes before it belong to no piece
  while (lt) {
    if (lt != p) {
      std::memcpy(o, p, lt - p);
      o += lt - p;
      p = lt;
    }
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
    lt = p < end && *p == '<' ? p
                              : static_cast<const char*>(std::memchr(p, '<', end - p));
  }
  std::memcpy(o, p, end - p);
  o += end - p;
  out.resize(o - out.data());
  return out;
}

}  // namespace strforge
