// What a terminal tells of its cursor: whether it is one that answers the
// question where the cursor stands (ESC [ 6 n), and its answer
// (ESC [ row ; column R) among the bytes read from its input.
#pragma once

#include <string>

namespace strforge {

// True when the terminal that `term` (the TERM variable, null when unset)
// names answers the question at once: a terminal of a family known to
// answer, on this machine. Over a remote session (`remote`) the answer
// crosses the network, and may come after the program stopped waiting,
// into the input of the shell; only a multiplexer (screen, tmux), which
// answers for itself, is asked there.
bool TerminalAnswers(const char* term, bool remote);

// Finds the answer in the bytes read, takes it out of them and gives the
// cursor's cell, counted from 0. What stays in *input is what was typed.
bool TakeCursorReply(std::string* input, int* column, int* row);

}  // namespace strforge
