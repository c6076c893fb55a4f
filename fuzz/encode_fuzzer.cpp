// EncodeText escapes exactly the bytes of EscapeSet, and DecodeText gives
// back every entry that holds no escape-like text of its own.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "tbl/codec.h"

namespace {

// The one-pass form of the encoder: each byte of the set becomes "<v>".
std::string EncodeReference(const std::string& entry) {
  std::string out;
  for (unsigned char c : entry) {
    if (c < 32 || c == 127 || c == 160) {
      out += "<" + std::to_string(c) + ">";
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// True when a "<", the shortest decimal form of 0 to 255 and a ">" stand
// in a row somewhere in the entry.
bool HasEscapeLikeText(const std::string& entry) {
  for (int v = 0; v < 256; ++v) {
    if (entry.find("<" + std::to_string(v) + ">") != std::string::npos) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string entry(reinterpret_cast<const char*>(data), size);
  const std::string text = strforge::EncodeText(entry);
  FUZZ_CHECK_BYTES(text, EncodeReference(entry));
  // A line of the .txt form never holds the bytes that cut lines.
  FUZZ_CHECK(text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
  if (!HasEscapeLikeText(entry)) FUZZ_CHECK_BYTES(strforge::DecodeText(text), entry);
  return 0;
}
