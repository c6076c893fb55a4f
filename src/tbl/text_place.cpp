/*
 * Keeps a running line and column over a text fed in pieces, carrying a CR at the end of one piece
 * into the next.
 */
#include "tbl/text_place.h"

#include <algorithm>
#include <cstdint>

namespace strforge {
namespace {

// Characters are counted by their first bytes: every byte but the
// continuation bytes (10xxxxxx) of UTF-8.
uint64_t Letters(std::string_view bytes) {
  return static_cast<uint64_t>(std::count_if(bytes.begin(), bytes.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace

void TextPlace::Follow(std::string_view bytes) {
  // An empty piece must not clear after_cr_, or a following LF would count as a character.
  if (bytes.empty()) return;
  // With CR breaks, "ab\r" then "\ncd" adds one line and ends at column 3.
  if (after_cr_) {
    after_cr_ = false;
    if (bytes[0] == '\n') bytes.remove_prefix(1);
  }
  const size_t last = bytes.rfind(line_break_);
  if (last == std::string_view::npos) {
    at_.column += Letters(bytes);
    return;
  }
  at_.line += static_cast<uint64_t>(std::count(bytes.begin(), bytes.end(), line_break_));
  size_t start = last + 1;
  if (line_break_ == '\r') {
    if (start == bytes.size()) {
      after_cr_ = true;
    } else if (bytes[start] == '\n') {
      ++start;
    }
  }
  at_.column = 1 + Letters(bytes.substr(start));
}

}  // namespace strforge
