// Prints what the tool's code pages read and write, through the same calls
// the conversions make, in the form of scripts/code_pages/windows_dump.c:
//   page N / b XX UUUU / d XXYY UUUU / e UUUU XX[YY]
// for every page named on the command line (every page but UTF-8 when none
// is), for tests/code_page_reference_test.py.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tbl/code_page.h"

using namespace strforge;

namespace {

void Dump(const CodePage& page) {
  std::printf("page %u\n", page.Number());
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    size_t length = 0;
    const char32_t c = page.CharacterAt(one, &length);
    if (c != kNoCharacter) std::printf("b %02X %04X\n", b, static_cast<unsigned>(c));
    for (int t = 0; t < 256 && c == kNoCharacter; ++t) {
      const std::string two = {static_cast<char>(b), static_cast<char>(t)};
      const char32_t pair = page.CharacterAt(two, &length);
      if (pair != kNoCharacter && length == 2) {
        std::printf("d %02X%02X %04X\n", b, t, static_cast<unsigned>(pair));
      }
    }
  }
  for (char32_t c = 0; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string bytes;
    if (!page.AppendBytes(c, &bytes)) continue;
    std::printf("e %04X ", static_cast<unsigned>(c));
    for (char byte : bytes) std::printf("%02X", static_cast<unsigned char>(byte));
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const CodePage* page =
        CodePageByNumber(static_cast<unsigned>(std::strtoul(argv[i], nullptr, 10)));
    if (!page) return 2;
    Dump(*page);
  }
  if (argc == 1) {
    for (const CodePage* page : AllCodePages()) {
      if (!page->IsUtf8()) Dump(*page);
    }
  }
  return 0;
}
