// The literal ascending sweep of the decoder, kept only as the tests'
// reference: for every value 0 to 255 in turn, replace the leftmost escape
// of that value, searching again from the first byte each time, until none
// is left. Quadratic, and obviously right.
#pragma once

#include <string>

namespace strforge {

inline std::string DecodeSweepLiteral(std::string text) {
  for (int v = 0; v < 256; ++v) {
    const std::string escape = "<" + std::to_string(v) + ">";
    for (size_t at; (at = text.find(escape)) != std::string::npos;) {
      text.replace(at, escape.size(), 1, static_cast<char>(v));
    }
  }
  return text;
}

}  // namespace strforge
