// UTF-16 text, after its byte-order mark, into UTF-8 a piece at a time, for
// an import through a code page that goes through a large file without
// holding it. The UTF-8 comes out as one conversion of the whole text gives
// it, up to the first unit that is half a surrogate pair without its other
// half, or an odd last byte: that one is kept, with where it stands in the
// text before it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tbl/code_page.h"
#include "tbl/text_place.h"

namespace strforge {

class TxtUtf16Pieces {
 public:
  explicit TxtUtf16Pieces(bool big_endian) : big_endian_(big_endian) {}

  // Appends to *out the UTF-8 of the next bytes of the text; nothing from
  // the bad unit on. A unit or pair that the next bytes may complete waits
  // for them.
  void Add(std::string_view bytes, std::string* out);
  // The end of the text.
  void End(std::string* out);

  bool Failed() const { return failed_; }
  // The bad unit's bytes (one where it is an odd last byte), and where it
  // stands: its line and column in the text before it, whose lines end at
  // LF where it holds an LF and no CR.
  const std::string& BadBytes() const { return bad_bytes_; }
  TextPosition BadAt() const { return bad_at_; }

 private:
  // Converts whole units; those of a pair that ends later wait in carry_.
  void Convert(std::string_view units, std::string* out);

  const bool big_endian_;
  std::string carry_;
  std::string joined_;
  std::string utf8_;
  bool failed_ = false;
  std::string bad_bytes_;
  TextPosition bad_at_;
  bool cr_ = false, lf_ = false;  // whether the text so far holds one
  TextPlace at_cr_{'\r'}, at_lf_{'\n'};
};

}  // namespace strforge
