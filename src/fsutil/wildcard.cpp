#include "fsutil/wildcard.h"

namespace strforge {

bool WildcardMatch(const std::string& subject, const std::string& pattern,
                   const PathStyle& style) {
  if (subject.empty() || pattern.empty()) return false;
  std::string s = subject;
  std::string p = pattern;
  style.fold_case(s);
  style.fold_case(p);

  // Greedy matching: on a mismatch, the last "*" seen takes one more byte
  // and matching resumes behind it. Only the last star ever needs to be
  // retried, so the work stays within subject size times pattern size.
  size_t si = 0, pi = 0;
  size_t star = std::string::npos;  // position of the last "*" in p
  size_t resume = 0;                // where s resumes after that star
  while (si < s.size()) {
    if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      resume = si;
    } else if (pi < p.size() && (p[pi] == '?' || p[pi] == s[si])) {
      ++si;
      ++pi;
    } else if (star != std::string::npos) {
      pi = star + 1;
      si = ++resume;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

}  // namespace strforge
