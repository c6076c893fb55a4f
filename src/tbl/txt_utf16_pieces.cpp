/*
 * Converts UTF-16 that arrives cut at any byte. Add joins carry_ to the new bytes, holds back an
 * unfinished tail and hands the rest to Convert; End converts what still waits, so a half left
 * alone fails there. The first failure sets failed_, and nothing is written after it.
 */
#include "tbl/txt_utf16_pieces.h"

#include "tbl/utf.h"

namespace strforge {

void TxtUtf16Pieces::Add(std::string_view bytes, std::string* out) {
  if (failed_) return;
  if (!carry_.empty()) {
    joined_.assign(carry_);
    joined_.append(bytes);
    bytes = joined_;
  }
  // An odd byte waits for the other byte of its unit, and the first unit
  // of a pair for the second.
  size_t cut = bytes.size() - bytes.size() % 2;
  if (cut >= 2) {
    // The unit's high byte comes first in big-endian order, last in little-endian: a little-endian
    // piece ending in 3D D8 waits, as D8 is in range.
    const unsigned high = static_cast<unsigned char>(bytes[cut - (big_endian_ ? 2 : 1)]);
    if (high >= 0xD8 && high <= 0xDB) cut -= 2;
  }
  std::string carry(bytes.substr(cut));
  Convert(bytes.substr(0, cut), out);
  carry_.swap(carry);
}

void TxtUtf16Pieces::End(std::string* out) {
  const std::string last = std::move(carry_);
  carry_.clear();
  if (!failed_ && !last.empty()) Convert(last, out);
}

void TxtUtf16Pieces::Convert(std::string_view units, std::string* out) {
  utf8_.clear();
  size_t bad_unit = 0;
  const bool whole = Utf16ToUtf8(units, big_endian_, &utf8_, &bad_unit);
  out->append(utf8_);
  cr_ = cr_ || utf8_.find('\r') != std::string::npos;
  lf_ = lf_ || utf8_.find('\n') != std::string::npos;
  at_cr_.Follow(utf8_);
  at_lf_.Follow(utf8_);
  if (whole) return;
  failed_ = true;
  bad_bytes_ = std::string(units.substr(2 * bad_unit, 2));
  bad_at_ = !cr_ && lf_ ? at_lf_.At() : at_cr_.At();
}

}  // namespace strforge
