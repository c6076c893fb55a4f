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

// The most entries a .tbl holds: the count and the offsets of one more
// would end past byte 65,535, the last that an offset can name, where the
// first entry would have to begin. SplitTxtLines gives at most this many
// lines; it counts the rest in the findings, and notes of them what the
// import's warnings tell, so that a file of millions of short lines costs
// no more than a table.
constexpr size_t kTblMostEntries = 32766;

// LoadTxt reads a file larger than this in pieces, the first this large and
// each later one as large as all before it, and stops after the piece in
// which the text ends: a file whose text ends early costs at most this plus
// twice its text, whatever follows.
constexpr size_t kTxtFirstRead = size_t{1} << 20;

// Past the lines a table takes, the file is read in pieces of this size,
// each let go once its lines are counted.
constexpr size_t kTxtPiece = size_t{256} << 10;

}  // namespace strforge
