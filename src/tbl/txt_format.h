// The line rules of the .txt form.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "tbl/txt_checks.h"

namespace strforge {

// Cuts the bytes of a .txt file into lines: a line ends at CR (a following
// LF is dropped with it), a NUL ends a line's content, and a NUL or the end
// of the file where a line would begin ends the text. LF alone is an
// ordinary byte. The views point into `text`. On the way it notes in
// *findings, whose file_size the caller has set, what an export never
// writes.
std::vector<std::string_view> SplitTxtLines(std::string_view text, TxtFindings* findings);

// LoadTxt reads a file larger than this in pieces, the first this large and
// each later one as large as all before it, and stops after the piece in
// which the text ends: a file whose text ends early costs at most this plus
// twice its text, whatever follows.
constexpr size_t kTxtFirstRead = size_t{1} << 20;

}  // namespace strforge
