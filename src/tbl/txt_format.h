// The line rules of the .txt form.
#pragma once

#include <string_view>
#include <vector>

namespace strforge {

// Cuts the bytes of a .txt file into lines: a line ends at CR (a following
// LF is dropped with it), a NUL ends a line's content, and a NUL or the end
// of the file where a line would begin ends the text. LF alone is an
// ordinary byte. The views point into `text`.
std::vector<std::string_view> SplitTxtLines(std::string_view text);

}  // namespace strforge
