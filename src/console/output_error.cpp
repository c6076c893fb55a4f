/*
 * Turns the number of a failed output write into a message and throws both as an Exception.
 */
#include "console/output_error.h"

#include "base/exception.h"

namespace strforge {

std::string OutputErrorMessage(int number) {
  switch (number) {
    case 2: return "File not found";
    case 3: return "Invalid filename";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 100: return "End of file";
    case 101: return "Disk full";
    // Keeps the number visible: 105, raised by the POSIX device for a closed standard output,
    // reads "I/O error 105".
    default: return "I/O error " + std::to_string(number);
  }
}

void RaiseOutputError(int number) {
  throw Exception(0, static_cast<uint32_t>(number), OutputErrorMessage(number),
                  reinterpret_cast<const void*>(&RaiseOutputError));
}

}  // namespace strforge
