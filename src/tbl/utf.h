// UTF-8 and UTF-16, as far as the text forms need them: strict UTF-8 (no
// overlong forms, no surrogates, nothing above U+10FFFF) and UTF-16 with
// its surrogate pairs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace strforge {

// The character the UTF-8 bytes at text[at] begin with, and its length in
// *length; -1 when they are no UTF-8, with *length the bytes that belong to
// no character (1 to 3: a lead byte and the continuation bytes that stood
// after it before the sequence broke off).
char32_t NextUtf8(std::string_view text, size_t at, size_t* length);

// Appends the UTF-8 form of a character (at most U+10FFFF, no surrogate).
void AppendUtf8(char32_t c, std::string* out);

// The UTF-8 form of UTF-16 text in the given byte order; false at the first
// unit that is a surrogate without its other half, with *bad_unit its index
// in units and *out holding the text before it. An odd last byte is such a
// unit too.
bool Utf16ToUtf8(std::string_view bytes, bool big_endian, std::string* out, size_t* bad_unit);

}  // namespace strforge
