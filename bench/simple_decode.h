// The decoder anyone would write first: one pass, each escape decoded where
// it stands. It is wrong for text in which a decoded byte completes a new
// escape ("<60>60>"), so it serves only as the yardstick of DecodeText.
#pragma once

#include <string>
#include <string_view>

namespace strforge::bench {

inline std::string SimpleDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<') {
      size_t j = i + 1;
      int value = 0;
      while (j < text.size() && j - i <= 3 && text[j] >= '0' && text[j] <= '9') {
        value = value * 10 + (text[j] - '0');
        ++j;
      }
      const size_t digits = j - i - 1;
      if (digits >= 1 && digits <= 3 && j < text.size() && text[j] == '>' &&
          value <= 255 && (digits == 1 || text[i + 1] != '0')) {
        out += static_cast<char>(value);
        i = j;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace strforge::bench
