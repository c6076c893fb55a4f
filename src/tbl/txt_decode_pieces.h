// The escape decoding of a text that comes in pieces, for a line too long
// to hold: the bytes come out as DecodeText of the whole text gives them.
#pragma once

#include <string>
#include <string_view>

namespace strforge {

class DecodePieces {
 public:
  // Appends to *out the decoded bytes that no later byte can change, and
  // keeps the rest for the next piece.
  void Add(std::string_view text, std::string* out);
  // The end of the text: appends what was kept.
  void End(std::string* out);

 private:
  std::string pending_;
};

}  // namespace strforge
