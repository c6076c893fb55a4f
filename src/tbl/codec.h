// The escape codec between an entry (any bytes) and the text of one line.
#pragma once

#include <bitset>
#include <string>
#include <string_view>

namespace strforge {

// The bytes written as escapes: 0 to 31, 127 and 160.
extern const std::bitset<256> EscapeSet;

// Every byte in EscapeSet becomes "<v>" with v in decimal; all others stay.
std::string EncodeText(std::string_view entry);
// Appends EncodeText(entry) to *out.
void EncodeTextTo(std::string_view entry, std::string* out);

// Turns escapes "<0>" to "<255>" (shortest decimal form) back into bytes,
// with the result of sweeping the values 0 to 255 in ascending order and
// replacing the leftmost escape of each value until none is left.
std::string DecodeText(std::string_view text);

// The value of the escape starting at text[0], or -1 when text does not
// start with one. *length receives its length in bytes.
int ParseEscape(std::string_view text, size_t* length);

}  // namespace strforge
