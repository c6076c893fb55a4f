// What the entry needs from the platform: the arguments, the executable's
// path, where code sits in its image, how a failure is shown, and the CPUs
// the work may spread over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace strforge {

// Sets up the runtime before any work starts.
void StartProcess();

// Keeps main()'s arguments; a platform that has its own command line
// (Windows) ignores them.
void SetMainArguments(int argc, char** argv);

// The full path of the module file that holds a code address: the
// executable, with its drive and directories.
std::string ModulePathOf(const void* address);

// The offset of a code address from the start of its module's image.
uintptr_t ImageOffset(const void* address);

// How many CPUs the process may run on (its affinity, not the machine's
// count), at least 1.
unsigned UsableCpus();

// Whether the process runs under a limit of its address space or data
// (ulimit -v, -d), where each thread takes room of its own.
bool MemoryLimited();

// The system's ANSI code page (Windows' GetACP), what the game reads its
// text in; 0 where the system has none.
unsigned AnsiCodePage();

// Shows the failure report text to the user (the text has no final line
// feed).
void ShowFailureText(std::string_view text);

}  // namespace strforge
