// The entries of a .txt file that a table takes, kept as its lines come.
// Each is kept whole while the entries before it take at most the bytes a
// 16-bit offset can name; past that, the save fails at that entry or
// before it, so of it only what the save and the import's warnings need
// is kept: the length the save gives it, and a stand-in for its text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tbl/txt_checks.h"

namespace strforge {

// A short text that is empty only where `entry` is, and holds the same
// first escape text as it with the same bytes around it that the warnings
// show (a filler byte stands for any further ones).
std::string EntryStandIn(std::string_view entry);
// The stand-in of an entry of which only the escape text's surroundings
// are at hand: `around` holds the escape text and the bytes kept on either
// side, `more_before` and `more_after` tell whether further ones came.
std::string EntryStandIn(bool more_before, std::string_view around, bool more_after);

class TxtKeptEntries {
 public:
  // Entries go into *entries; those only counted into findings->overlong.
  TxtKeptEntries(std::vector<std::string>* entries, TxtFindings* findings)
      : entries_(*entries), findings_(*findings) {}

  // The entry of the next line, which this decodes.
  void AddLine(std::string_view line);
  // The next entry, decoded once.
  void Add(std::string_view entry);
  // The next entry, which is too long for any table: the save gives it
  // `saved_length` bytes, and `stand_in` stands for its text.
  void AddCounted(std::string stand_in, uint64_t saved_length);

 private:
  // The bytes the save gives `entry`, which it decodes once more.
  uint64_t SavedLength(std::string_view entry);

  std::vector<std::string>& entries_;
  TxtFindings& findings_;
  uint64_t saved_ = 0;  // the bytes the save gives the entries so far
  // Buffers used again for each entry: under AddressSanitizer, one made
  // and let go for each line held 200 MB of lines of 10 KB in its
  // quarantine.
  std::string entry_;
  std::string decoded_;
};

}  // namespace strforge
