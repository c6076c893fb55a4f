// Where the end of a text that comes in pieces stands, in lines and
// characters, as PositionInText gives it for the text so far.
#pragma once

#include <string_view>

#include "tbl/code_page.h"

namespace strforge {

class TextPlace {
 public:
  // Lines end at `line_break`; where they end at CR, a CR LF is one end.
  explicit TextPlace(char line_break) : line_break_(line_break) {}

  // The next bytes of the text.
  void Follow(std::string_view bytes);
  TextPosition At() const { return at_; }

 private:
  const char line_break_;
  TextPosition at_;
  bool after_cr_ = false;  // lines end at CR, and the last byte was one
};

}  // namespace strforge
