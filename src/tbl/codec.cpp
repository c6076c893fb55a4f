#include "tbl/codec.h"

#include <array>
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

// Replaces, left to right, every escape whose value lies in [lo, hi]. Only
// exact for ranges without escape bytes: then no replacement can create a
// new escape, and the escapes of different values do not interact.
// Sets *saw_escape_byte when it passed over an escape of an escape byte.
std::string DecodeRange(std::string_view text, int lo, int hi,
                        bool* saw_escape_byte) {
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
    int v = ParseEscape(text.substr(p), &length);
    if (v >= lo && v <= hi && !IsEscapeByte(v)) {
      out.push_back(static_cast<char>(v));
      i = p + length;
    } else {
      if (v >= 0 && IsEscapeByte(v)) *saw_escape_byte = true;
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
  bool ignored = false;
  std::string w = DecodeRange(text, 0, '0' - 1, &ignored);
  for (int v = '0'; v <= '9'; ++v) w = DecodeValue(w, v);
  w = DecodeRange(w, '9' + 1, '<' - 1, &ignored);
  w = DecodeValue(w, '<');
  w = DecodeRange(w, '<' + 1, '>' - 1, &ignored);
  w = DecodeValue(w, '>');
  return DecodeRange(w, '>' + 1, 255, &ignored);
}

}  // namespace

const std::bitset<256> EscapeSet = MakeEscapeSet();

int ParseEscape(std::string_view text, size_t* length) {
  if (text.size() < 3 || text[0] != '<') return -1;
  size_t digits = 0;
  int value = 0;
  while (digits < 3 && 1 + digits < text.size() && text[1 + digits] >= '0' &&
         text[1 + digits] <= '9') {
    value = value * 10 + (text[1 + digits] - '0');
    ++digits;
  }
  if (digits == 0 || 1 + digits >= text.size() || text[1 + digits] != '>') return -1;
  if (digits > 1 && text[1] == '0') return -1;  // no leading zeros
  if (value > 255) return -1;
  *length = digits + 2;
  return value;
}

void EncodeTextTo(std::string_view entry, std::string* out) {
  const auto& escapes = Escapes();
  size_t start = 0;
  for (size_t i = 0; i < entry.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(entry[i]);
    if (!EscapeSet[b]) continue;
    out->append(entry.data() + start, i - start);
    out->append(escapes[b]);
    start = i + 1;
  }
  out->append(entry.data() + start, entry.size() - start);
}

std::string EncodeText(std::string_view entry) {
  std::string out;
  out.reserve(entry.size());
  EncodeTextTo(entry, &out);
  return out;
}

std::string DecodeText(std::string_view text) {
  if (text.empty() || !std::memchr(text.data(), '<', text.size())) return std::string(text);
  // Without escapes of escape bytes no decoded byte can complete a new
  // escape, and one left-to-right pass gives the sweep's result.
  bool saw_escape_byte = false;
  std::string out = DecodeRange(text, 0, 255, &saw_escape_byte);
  if (!saw_escape_byte) return out;
  return DecodeSweep(text);
}

}  // namespace strforge
