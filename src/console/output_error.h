// Failures of writes to standard output.
#pragma once

#include <string>

namespace strforge {

// The message for an output error number: "Disk full" for 101, "I/O error
// <n>" for a number without a message of its own.
std::string OutputErrorMessage(int number);

// Throws the Exception of a failed output write or flush. Every output
// failure is raised here, so all of them report this one address.
[[noreturn]] void RaiseOutputError(int number);

}  // namespace strforge
