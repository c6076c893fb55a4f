// What a fuzz target does when the code under test disagrees with its
// reference: print both sides and abort, so that libFuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace strforge {

// The bytes with everything outside printable ASCII as \xNN.
inline std::string Printable(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 32 && c < 127 && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

[[noreturn]] inline void FuzzFailure(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::abort();
}

}  // namespace strforge

#define FUZZ_CHECK(condition) \
  ((condition) ? (void)0 : ::strforge::FuzzFailure(__FILE__, __LINE__, #condition))

// Checks that two byte strings are equal, printing both when they differ.
#define FUZZ_CHECK_BYTES(actual, expected)                                   \
  do {                                                                       \
    if ((actual) != (expected)) {                                            \
      std::fprintf(stderr, "actual:   %s\nexpected: %s\n",                   \
                   ::strforge::Printable(actual).c_str(),                    \
                   ::strforge::Printable(expected).c_str());                 \
      ::strforge::FuzzFailure(__FILE__, __LINE__, #actual " == " #expected); \
    }                                                                        \
  } while (0)

#include "tbl/tbl_file.h"

namespace strforge {

// Runs one operation of the table: 0 when it returns true, else the code of
// the failure it raised, which must be the table's own exception object.
inline uint32_t CodeOf(TTblFile& table, bool (TTblFile::*operation)(const std::string&),
                       const std::string& path) {
  try {
    FUZZ_CHECK((table.*operation)(path));
    return 0;
  } catch (const Exception& e) {
    FUZZ_CHECK(&e == &table.TableException());
    return e.ErrorCode;
  }
}

}  // namespace strforge
