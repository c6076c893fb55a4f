#include "cli/wording.h"

namespace strforge {

std::string Grouped(uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

std::string Count(uint64_t n, std::string_view one, std::string_view many) {
  std::string text = Grouped(n);
  text += ' ';
  text += n == 1 ? one : many;
  return text;
}

std::string EntryName(uint64_t index) {
  return "entry " + Grouped(index) + " (line " + Grouped(index + 1) + ")";
}

std::string OneLine(std::string_view text) {
  std::string line;
  for (char c : text) {
    const bool control = static_cast<unsigned char>(c) < 32 || c == 127;
    if (!control) {
      line += c;
    } else if (!line.empty() && line.back() != ' ') {
      line += ' ';
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

std::string TreeExample(bool exporting, char separator) {
  const std::string mask = exporting ? "*.tbl" : "*.tbl.txt";
  const std::string key = exporting ? " /e " : " /i ";
  if (separator == '/') return "strforge" + key + "'dir/" + mask + "' destination";
  return "strforge.exe" + key + "\"dir" + separator + mask + "\" destination";
}

std::string PrintablePath(std::string_view path) {
  std::string text;
  for (char c : path) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127) {
      text += "<" + std::to_string(b) + ">";
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace strforge
