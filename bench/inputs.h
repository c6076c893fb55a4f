// Seeded inputs of the micro-benchmarks: the same bytes on every run and
// every machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace strforge::bench {

// splitmix64: small, fast and the same everywhere (unlike the standard
// library's distributions).
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next();
  // A number from 0 to n-1.
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }

 private:
  uint64_t state_;
};

// An entry as the game holds them: mostly printable Latin-1, some CR LF,
// TAB and NUL, now and then "<", ">" and digits, never escape-like text.
std::string TypicalEntry(Rng& rng, size_t length);
// Entries of 1 to 300 bytes (a .tbl cannot hold an empty one) until their
// bytes reach about `total`.
std::vector<std::string> TypicalEntries(uint64_t seed, size_t total);

// Lines of about `size` bytes for DecodeText.
std::string EscapeFreeLine(size_t size);  // printable text, no "<"
std::string TypicalLine(size_t size);     // EncodeText of typical entries
// Nothing but escapes. With all_values, of every byte value, which takes
// the decoder's exact sweep; otherwise of the bytes EncodeText escapes.
std::string EscapeDenseLine(size_t size, bool all_values);

// The files that SaveTbl and SaveTxt write for these entries.
std::string TblImage(const std::vector<std::string>& entries);
std::string TxtImage(const std::vector<std::string>& entries);

}  // namespace strforge::bench
