// The lines of a .txt file past the most a table takes, cut as the file is
// read: each is counted and looked at as the import's warnings need, and
// let go, so that a file of any number of lines takes no more memory than
// its longest line past the kept ones, and a line longer than any table
// holds is taken as it comes (TxtLongLine). A file whose kept lines are not
// held at once goes through it from its first line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tbl/txt_checks.h"
#include "tbl/txt_kept_entries.h"
#include "tbl/txt_long_line.h"

namespace strforge {

// Counts a line past the most a table takes, and notes of it what the
// import's warnings tell: whether it is empty, whether its entry still
// holds escape text once decoded. *pending_empty is 1 + the index of the
// last line when that one was empty, else 0.
void NotePastLine(std::string_view line, uint64_t index, uint64_t* pending_empty,
                  TxtFindings* findings);
// The same for a line whose entry is at hand; null where it holds no "<".
void NotePastEntry(const std::string* entry, bool empty, uint64_t index, uint64_t* pending_empty,
                   TxtFindings* findings);

class TxtLinesPast {
 public:
  // The lines from `index` on, which begin at byte `at` of the text; lines
  // end at `line_break`. The findings of the lines before are in
  // *findings, which these join.
  TxtLinesPast(TxtFindings* findings, uint64_t index, uint64_t at, char line_break);

  // From the first line on, the entries of the lines a table takes go
  // into *entries, decoded, and the byte-order mark's bytes are no UTF-8
  // text. Before any Add.
  void KeepEntries(std::vector<std::string>* entries);

  // The next bytes of the file, as they come.
  void Add(std::string_view bytes);
  // The end of what was read, with the size the load goes by; the findings
  // are then whole.
  void End(uint64_t file_size);

 private:
  // Notes the line that ends, `line` its text up to a NUL.
  void EndLine(std::string_view line);
  // Notes the line that ends as a long one.
  void EndLongLine(std::string_view line);

  TxtFindings& findings_;
  const char line_break_;
  uint64_t count_;  // lines begun
  uint64_t at_;     // where the next byte stands in the text
  uint64_t pending_empty_ = 0;
  bool in_line_ = false;  // a line has begun and not ended
  bool skip_lf_ = false;  // the last byte ended a line at a CR
  bool ended_ = false;    // a NUL where a line would begin ended the text
  uint64_t text_end_ = 0;
  std::string line_;        // the current line up to its end or a NUL
  uint64_t nul_bytes_ = 0;  // from the NUL of the current line on
  bool in_nul_ = false;
  // Whether the bytes after a UTF-8 byte-order mark are UTF-8 so far; the
  // last bytes of a sequence that the next piece may complete.
  bool utf8_;
  std::string utf8_carry_;
  uint64_t utf8_skip_ = 0;  // bytes at the start that the check passes over
  // Whether an LF came, where lines end at LF: a text without one has its
  // lines end at CR.
  bool lf_seen_;
  std::optional<TxtKeptEntries> entries_;
  // A line longer than is held, taken as it comes.
  std::optional<TxtLongLine> long_;
};

}  // namespace strforge
