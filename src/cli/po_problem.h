// What is wrong with a PO file, in words.
#pragma once

#include <string>

#include "tbl/po_format.h"

namespace strforge {

// The problem with its place: "line 12 (entry 5): a string runs into the
// end of its line; ...". No path, no code.
std::string PoProblemText(const PoProblem& problem);

}  // namespace strforge
