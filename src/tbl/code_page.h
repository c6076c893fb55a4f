// The code page a game's release keeps its text in (the system's ANSI code
// page on Windows), and text in UTF-8 through it: an entry's bytes as UTF-8
// with escapes where a character would not show, and UTF-8 text back into
// the page's bytes.
//
// The mapping is Windows' own: each byte, or pair of a double-byte page,
// reads as the character MultiByteToWideChar gives, and each character
// writes as the bytes WideCharToMultiByte gives without best fit. The data
// is generated (code_page_data.cpp, by scripts/gen-code-pages).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace strforge {

struct CodePageData;
struct PageTextOptions;
struct PageTextError;

inline constexpr char32_t kNoCharacter = static_cast<char32_t>(-1);

class CodePage {
 public:
  CodePage(unsigned number, const char* name, const CodePageData* data);
  ~CodePage();
  CodePage(const CodePage&) = delete;
  CodePage& operator=(const CodePage&) = delete;

  // Windows' number: 1252, 866, 28591 (ISO-8859-1), 20866 (KOI8-R), 932,
  // 65001 (UTF-8).
  unsigned Number() const { return number_; }
  // The name the tool shows: "windows-1252", "ibm866", "iso-8859-1", "utf-8".
  const char* Name() const { return name_; }
  bool IsUtf8() const { return data_ == nullptr; }

  // The character the bytes begin with, and in *length how many bytes it
  // takes (1 or 2; up to 4 in UTF-8); kNoCharacter where they begin none (a
  // byte or pair the page leaves undefined, a lead byte without its trail),
  // with *length 1. `bytes` is not empty.
  char32_t CharacterAt(std::string_view bytes, size_t* length) const;
  // Appends the bytes the character writes as; false when the page holds
  // no such character.
  bool AppendBytes(char32_t c, std::string* out) const;

 private:
  struct Tables;
  const Tables& Built() const;
  friend void AppendPageText(const CodePage& page, std::string_view entry, std::string* out,
                             const PageTextOptions& options);
  friend bool AppendPageBytes(const CodePage& page, std::string_view text, std::string* out,
                              PageTextError* error);

  const unsigned number_;
  const char* const name_;
  const CodePageData* const data_;
  mutable std::once_flag built_;
  mutable std::unique_ptr<const Tables> tables_;
};

// The page a name names, its letters in any case: the number of a Windows
// or DOS page ("1252", "866"), "cp1252", "windows-1252", "ibm866",
// "koi8-r", "iso-8859-5", "latin1", "utf-8" and the other names these pages
// go by; null when none. ("ansi", the system's page, is the caller's.)
const CodePage* FindCodePage(std::string_view name);
// The page of Windows' number, or null.
const CodePage* CodePageByNumber(unsigned number);
// Every page, in the order the tool lists them.
const std::vector<const CodePage*>& AllCodePages();
// The names FindCodePage takes, for a line about one it does not know:
// "874, 1250 to 1258, ..." with the forms of the names in short.
std::string CodePageNamesInShort();

// How an entry's bytes are written as text.
struct PageTextOptions {
  // LF (byte 10) as "<10>", as every other control; false writes it as the
  // character, for a form that breaks lines of its own.
  bool escape_lf = true;
  // The entry begins the text: a U+FEFF there is written as the escapes of
  // its bytes, since a reader takes one at the start for a byte-order mark.
  bool text_start = false;
};

// Appends the entry's bytes as UTF-8 text: each character as its UTF-8
// form, and as the escapes ("<n>") of its bytes where it is a control
// (U+0000 to U+001F, U+007F to U+009F), U+00A0, undefined in the page, a
// lead byte without its trail, or a second spelling that the page would
// write as other bytes. DecodeText of AppendPageBytes of the result gives
// the entry back, as DecodeText of EncodeText does.
void AppendPageText(const CodePage& page, std::string_view entry, std::string* out,
                    const PageTextOptions& options = {});

// What stopped AppendPageBytes.
struct PageTextError {
  enum class Kind { kNotInPage, kNotUtf8 } kind = Kind::kNotInPage;
  size_t offset = 0;       // in the text, where the character or the bytes begin
  size_t length = 0;       // how many bytes of the text they are
  char32_t character = 0;  // kNotInPage: the character the page cannot hold
};

// Appends the page's bytes for UTF-8 text, character by character; escape
// text stays text, for DecodeText. False at the first character the page
// cannot hold, or the first bytes that are no UTF-8: *error says which and
// where, and *out holds the bytes of the text before it.
bool AppendPageBytes(const CodePage& page, std::string_view text, std::string* out,
                     PageTextError* error);

// Where a byte offset of UTF-8 text stands: its line and its column in
// characters, both from 1. Lines end at CR, a CR LF being one line end, or
// with `lf_ends_lines` at LF.
struct TextPosition {
  uint64_t line = 1;
  uint64_t column = 1;
};
TextPosition PositionInText(std::string_view text, size_t offset, bool lf_ends_lines = false);

}  // namespace strforge
