// The mapping of each code page, as scripts/gen-code-pages generates it
// into code_page_data.cpp. Read through tbl/code_page.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace strforge {

// In `chars`: a byte that reads as no character, and the lead byte of a
// pair. Neither is a character any page holds.
inline constexpr uint16_t kCodePageNoChar = 0xFFFF;
inline constexpr uint16_t kCodePageLead = 0xFFFE;
// In a spelling: the character writes as nothing.
inline constexpr uint16_t kCodePageNoBytes = 0xFFFF;

// How a character writes where that is not the first byte or pair, in byte
// order, that reads as it: another of its spellings, or none at all.
struct CodePageSpelling {
  uint16_t code;
  uint16_t bytes;  // a pair as lead * 256 + trail
};

struct CodePageData {
  uint16_t number;        // Windows' number for the page
  const uint16_t* chars;  // by byte: its character, kCodePageNoChar or kCodePageLead
  const uint8_t* rows;    // by lead byte: its row in `pairs`; null for a single-byte page
  const uint16_t* pairs;  // 256 a row, by trail byte: the pair's character or kCodePageNoChar
  const CodePageSpelling* spellings;
  size_t spelling_count;
};

extern const CodePageData kCodePageData[];
extern const size_t kCodePageDataCount;

}  // namespace strforge
