// The warning lines about one file, each with its "PATH: warning: " head,
// and each kind of warning capped at kWarningsPerKind lines and one with
// the count of the rest, so that a batch of thousands of files stays
// readable.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/table_warnings.h"
#include "cli/warnings.h"
#include "cli/wording.h"
#include "tbl/tbl_file.h"

namespace strforge {

class WarningList {
 public:
  // Entries are named by `name`: "entry I (line L)" of the .txt by default.
  using EntryNamer = std::function<std::string(uint64_t index)>;
  // The list lives no longer than `path`; a file without warnings, which
  // is most of a batch, never spells out its head.
  explicit WarningList(std::string_view path, EntryNamer name = EntryName)
      : path_(path), name_(std::move(name)) {}

  void Add(std::string_view text) {
    if (head_.empty()) head_ = WarningHead(path_);
    lines_.push_back(head_ + std::string(text));
  }

  // One line for each of the first entries found, then one for the rest.
  template <typename Describe>
  void Each(const std::vector<size_t>& found, Describe describe) {
    for (size_t n = 0; n < found.size() && n < kWarningsPerKind; ++n) Add(describe(found[n]));
    if (found.size() > kWarningsPerKind) More(found.size(), found.back());
  }
  template <typename Describe>
  void Each(const TxtSightings& found, Describe describe) {
    static_assert(kWarningsPerKind <= TxtSightings::kKept);
    for (size_t n = 0; n < found.count && n < kWarningsPerKind; ++n) Add(describe(found.first[n]));
    if (found.count > kWarningsPerKind) More(found.count, found.last_line);
  }

  std::vector<std::string> Take() { return std::move(lines_); }

 private:
  void More(uint64_t found, uint64_t last) {
    Add(Count(found - kWarningsPerKind, "more entry", "more entries") + " like these, up to " +
        name_(last));
  }

  std::string_view path_;
  std::string head_;
  EntryNamer name_;
  std::vector<std::string> lines_;
};

}  // namespace strforge
