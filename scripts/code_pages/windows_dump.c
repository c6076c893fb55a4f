/* Prints what Windows' own conversion calls do with every byte, every
 * double-byte pair and every character of the Basic Multilingual Plane in
 * the code pages named on the command line, for scripts/gen-code-pages:
 *
 *   page N            a page follows; "page N none" when the system lacks it
 *   b XX UUUU         byte XX reads as U+UUUU
 *   d XXYY UUUU       the pair XX YY reads as U+UUUU
 *   e UUUU XX[YY]     U+UUUU writes as those bytes, with no best fit
 *
 * What the calls refuse is not printed. Built with mingw-w64, run under Wine.
 */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

static int ReadsAs(UINT page, const char* bytes, int length, WCHAR* out) {
  return MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes, length, out, 2);
}

static void Dump(UINT page) {
  CPINFO info;
  if (!IsValidCodePage(page) || !GetCPInfo(page, &info)) {
    printf("page %u none\n", page);
    return;
  }
  printf("page %u\n", page);
  int lead[256] = {0};
  for (int r = 0; r + 1 < MAX_LEADBYTES && info.LeadByte[r]; r += 2) {
    for (int b = info.LeadByte[r]; b <= info.LeadByte[r + 1]; ++b) lead[b] = 1;
  }
  for (int b = 0; b < 256; ++b) {
    char one = (char)b;
    WCHAR out[2];
    if (!lead[b] && ReadsAs(page, &one, 1, out) == 1) printf("b %02X %04X\n", b, out[0]);
    if (!lead[b]) continue;
    for (int t = 0; t < 256; ++t) {
      char two[2] = {(char)b, (char)t};
      if (ReadsAs(page, two, 2, out) == 1) printf("d %02X%02X %04X\n", b, t, out[0]);
    }
  }
  for (int c = 0; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    WCHAR w = (WCHAR)c;
    char bytes[8];
    BOOL used_default = FALSE;
    int n = WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, &w, 1, bytes, sizeof bytes, NULL,
                                &used_default);
    if (n <= 0 || used_default) continue;
    printf("e %04X ", c);
    for (int i = 0; i < n; ++i) printf("%02X", (unsigned char)bytes[i]);
    printf("\n");
  }
}

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) Dump((UINT)strtoul(argv[i], NULL, 10));
  return 0;
}
