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
// The room EncodeTextAt needs for an entry of `entry_size` bytes: five
// bytes for each (the longest escape) and eight past the last, which it
// may overwrite.
size_t EncodedRoom(size_t entry_size);
// Writes EncodeText(entry) at `out`, which has EncodedRoom(entry.size())
// bytes of room, and returns the end of the text.
char* EncodeTextAt(std::string_view entry, char* out);

// Turns escapes "<0>" to "<255>" (shortest decimal form) back into bytes,
// with the result of sweeping the values 0 to 255 in ascending order and
// replacing the leftmost escape of each value until none is left.
std::string DecodeText(std::string_view text);
// Writes DecodeText(text) at `out`, which has text.size() bytes of room
// (decoding never lengthens), and returns the end of the entry.
char* DecodeTextAt(std::string_view text, char* out);

// False only where DecodeText(text) is text itself: no "<" in it is
// followed by a digit, so no escape begins anywhere.
bool MayHoldEscape(std::string_view text);

// Where the first "<" at or after `from` that a digit follows stands in
// `text`, or npos: the only places where an escape can begin.
size_t FindEscapeStart(std::string_view text, size_t from = 0);

// The value of the escape starting at text[0], or -1 when text does not
// start with one. *length receives its length in bytes.
int ParseEscape(std::string_view text, size_t* length);

}  // namespace strforge
