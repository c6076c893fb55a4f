// WildcardMatch agrees with a plain table-filling matcher on any subject
// and pattern. Input: one byte n, then n bytes of pattern (fewer when the
// input ends), then the subject.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fsutil/path_style.h"
#include "fsutil/wildcard.h"
#include "fuzz_check.h"

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// match[i][j]: the first i bytes of the subject match the first j bytes of
// the pattern; kept one row of i at a time.
bool MatchReference(const std::string& subject, const std::string& pattern) {
  if (subject.empty() || pattern.empty()) return false;
  const size_t n = subject.size(), m = pattern.size();
  std::vector<char> row(m + 1, 0), next(m + 1, 0);
  row[0] = 1;
  for (size_t j = 1; j <= m; ++j) row[j] = row[j - 1] && pattern[j - 1] == '*';
  for (size_t i = 1; i <= n; ++i) {
    next[0] = 0;
    for (size_t j = 1; j <= m; ++j) {
      const char p = pattern[j - 1];
      if (p == '*') {
        next[j] = next[j - 1] || row[j];  // the star takes nothing, or one more byte
      } else {
        next[j] = row[j - 1] && (p == '?' || Lower(p) == Lower(subject[i - 1]));
      }
    }
    row.swap(next);
  }
  return row[m] != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t n = std::min<size_t>(data[0], size - 1);
  const std::string pattern(reinterpret_cast<const char*>(data + 1), n);
  const std::string subject(reinterpret_cast<const char*>(data + 1 + n), size - 1 - n);
  const bool expected = MatchReference(subject, pattern);
  FUZZ_CHECK(strforge::WildcardMatch(subject, pattern, strforge::PosixPaths()) == expected);
  FUZZ_CHECK(strforge::WildcardMatch(subject, pattern, strforge::WindowsPaths()) == expected);
  return 0;
}
