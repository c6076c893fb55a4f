/*
 * Builds the pieces of text that messages to the user are put together from. The functions keep no
 * state between calls and return new strings. The larger pieces rest on the smaller ones: counts
 * and entry names on the grouped number, the import message on the code page's name.
 */
#include "cli/wording.h"

#include <cstdio>

#include "tbl/code_page.h"

namespace strforge {

std::string Grouped(uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the digits from it to the end are a multiple of three. In
    // 2048 that holds at i = 1, with three left; i > 0 keeps 123456 from starting with a comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

std::string Count(uint64_t n, std::string_view one, std::string_view many) {
  std::string text = Grouped(n);
  text += ' ';
  // Zero takes the plural: "0 files".
  text += n == 1 ? one : many;
  return text;
}

std::string EntryName(uint64_t index) {
  return "entry " + Grouped(index) + " (line " + Grouped(index + 1) + ")";
}

std::string OneLine(std::string_view text) {
  std::string line;
  for (char c : text) {
    // Without the cast, a signed char would make bytes from 128 up negative and count them as
    // controls, which would drop UTF-8 text. Controls at the start or after a blank add nothing,
    // so "a\r\nb\r\n" becomes "a b".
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
      // The number is decimal: an ESC byte becomes "<27>".
      text += "<" + std::to_string(b) + ">";
    } else {
      text += c;
    }
  }
  return text;
}

std::string HexBytes(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (char c : bytes) {
    if (!hex.empty()) hex += ' ';
    // The cast keeps the shift from working on a negative value, which would index before the
    // digits; FC gives 15 and 12.
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return hex;
}

std::string CodePageName(const CodePage* page) {
  if (!page) return "the code page";
  return "code page " + std::to_string(page->Number()) + " (" + page->Name() + ")";
}

std::string NotInCodePage(char32_t character, std::string_view utf8, const CodePage* page) {
  // Room for "U+", the eight hex digits of the largest 32-bit value and the ending NUL.
  char number[16];
  std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(character));
  const bool shows = character >= 0x20 && !(character >= 0x7F && character <= 0x9F);
  std::string shown;
  if (shows) shown.append(" (").append(utf8).append(")");
  return std::string("the character ") + number + shown + " is not in " + CodePageName(page) +
         ", so no byte of the table can stand for it, and nothing was imported; write the "
         "byte it stands for as <n>, or import with /cp: naming the code page that the "
         "game's release uses";
}

}  // namespace strforge
