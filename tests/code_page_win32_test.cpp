// The code pages against Windows' own conversion calls, for every page the
// system has: every byte and pair read with MultiByteToWideChar, every
// character of the Basic Multilingual Plane written with WideCharToMultiByte
// without best fit. Built for Windows only.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tbl/code_page.h"

namespace strforge {
namespace {

// What Windows reads the bytes as: one character, or kNoCharacter.
uint32_t WindowsReads(unsigned page, const std::string& bytes) {
  WCHAR out[4];
  const int n = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(),
                                    static_cast<int>(bytes.size()), out, 4);
  if (n == 1) return out[0];
  if (n == 2 && out[0] >= 0xD800 && out[0] <= 0xDBFF) {
    return 0x10000 + ((out[0] - 0xD800) << 10) + (out[1] - 0xDC00);
  }
  return kNoCharacter;
}

// What Windows writes the character as; empty where it holds none. A
// character written as bytes that Windows does not read back as it is a
// best fit, which the tool never makes.
std::string WindowsWrites(unsigned page, char32_t c) {
  WCHAR units[2];
  int count = 1;
  if (c >= 0x10000) {
    units[0] = static_cast<WCHAR>(0xD800 + ((c - 0x10000) >> 10));
    units[1] = static_cast<WCHAR>(0xDC00 + ((c - 0x10000) & 0x3FF));
    count = 2;
  } else {
    units[0] = static_cast<WCHAR>(c);
  }
  char bytes[8];
  BOOL used_default = FALSE;
  const bool utf8 = page == CP_UTF8;
  const int n =
      WideCharToMultiByte(page, utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS, units, count,
                          bytes, sizeof bytes, nullptr, utf8 ? nullptr : &used_default);
  if (n <= 0 || used_default) return std::string();
  const std::string written(bytes, n);
  if (WindowsReads(page, written) != c) return std::string();
  return written;
}

TEST(CodePageWindows, EveryByteAndPairReadsAsWindowsReadsIt) {
  size_t compared = 0;
  for (const CodePage* page : AllCodePages()) {
    if (page->IsUtf8() || !IsValidCodePage(page->Number())) continue;
    ++compared;
    CPINFO info;
    ASSERT_TRUE(GetCPInfo(page->Number(), &info));
    bool lead[256] = {};
    for (int r = 0; r + 1 < MAX_LEADBYTES && info.LeadByte[r]; r += 2) {
      for (int b = info.LeadByte[r]; b <= info.LeadByte[r + 1]; ++b) lead[b] = true;
    }
    for (int b = 0; b < 256; ++b) {
      const std::string one(1, static_cast<char>(b));
      size_t length = 0;
      const uint32_t ours = page->CharacterAt(one, &length);
      const uint32_t windows = lead[b] ? kNoCharacter : WindowsReads(page->Number(), one);
      ASSERT_EQ(ours, windows) << page->Name() << " byte " << b;
      if (!lead[b]) continue;
      for (int t = 0; t < 256; ++t) {
        const std::string two = {static_cast<char>(b), static_cast<char>(t)};
        uint32_t pair = page->CharacterAt(two, &length);
        if (length != 2) pair = kNoCharacter;
        ASSERT_EQ(pair, WindowsReads(page->Number(), two)) << page->Name() << " " << b << " " << t;
      }
    }
  }
  EXPECT_GT(compared, 40u);  // the system has the pages it should
}

TEST(CodePageWindows, EveryCharacterWritesAsWindowsWritesIt) {
  for (const CodePage* page : AllCodePages()) {
    if (!IsValidCodePage(page->Number())) continue;
    const char32_t last = page->IsUtf8() ? 0x10FFFF : 0xFFFF;
    for (char32_t c = 0; c <= last; ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      if (page->IsUtf8() && c > 0x10000 && c % 97 != 0) continue;  // a sample above the BMP
      std::string ours;
      if (!page->AppendBytes(c, &ours)) ours.clear();
      ASSERT_EQ(ours, WindowsWrites(page->Number(), c))
          << page->Name() << " U+" << std::hex << static_cast<uint32_t>(c);
    }
  }
}

TEST(CodePageWindows, Utf8SequencesReadAsWindowsReadsThem) {
  const CodePage& utf8 = *CodePageByNumber(65001);
  // Every sequence of two bytes, and of three with a lead byte of three.
  for (int a = 0x80; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      const std::string two = {static_cast<char>(a), static_cast<char>(b)};
      size_t length = 0;
      uint32_t ours = utf8.CharacterAt(two, &length);
      if (length != 2) ours = kNoCharacter;
      ASSERT_EQ(ours, WindowsReads(CP_UTF8, two)) << a << " " << b;
      if (a < 0xE0 || a > 0xEF || (b & 0xC0) != 0x80) continue;
      for (int c = 0; c < 256; ++c) {
        const std::string three = two + static_cast<char>(c);
        ours = utf8.CharacterAt(three, &length);
        if (length != 3) ours = kNoCharacter;
        ASSERT_EQ(ours, WindowsReads(CP_UTF8, three)) << a << " " << b << " " << c;
      }
    }
  }
}

}  // namespace
}  // namespace strforge
