// What the tests of an import that keeps only part of a .txt compare with
// a table of every entry: the escape text the warnings show, and the
// failure of the save.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "cli/table_warnings.h"
#include "tbl/tbl_file.h"

namespace strforge {

// The first escape text of an entry as the warnings show it, or "" where
// it holds none.
inline std::string Shown(std::string_view entry) {
  size_t length = 0;
  const size_t at = FindEscapeText(entry, &length);
  return at == std::string_view::npos ? "" : Excerpt(entry, at, length);
}

// The last failures of two tables tell the same: where the save stopped,
// at which entry, where it would begin and how long it is.
inline void ExpectSameFailure(const TTblFile& table, const TTblFile& whole) {
  const TblFailure& got = table.LastFailure();
  const TblFailure& want = whole.LastFailure();
  EXPECT_EQ(got.step, want.step);
  EXPECT_EQ(got.count, want.count);
  EXPECT_EQ(got.index, want.index);
  EXPECT_EQ(got.entry_start, want.entry_start);
  EXPECT_EQ(got.entry_length, want.entry_length);
}

}  // namespace strforge
