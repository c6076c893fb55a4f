/*
 * Picks the POSIX command-line rules as the native ones.
 */
#include "cli/command_style.h"

namespace strforge {

// The constant has static storage, so the reference never dangles.
const CommandStyle& NativeCommands() { return kPosixCommands; }

}  // namespace strforge
