// Writes every byte to a descriptor that other processes may share: the
// standard streams, and a destination written through. Such a descriptor
// may have been left non-blocking by whoever made it, and its flags are not
// ours to change, so a write it is not ready for waits until it is; an
// interrupted write is made again. The bytes arrive whole and in order.
#pragma once

#include <cstdint>
#include <string_view>

namespace strforge {

// A file descriptor on POSIX, a HANDLE on Windows.
using Descriptor = intptr_t;

// WriteAll's result when the system took no byte and named no reason (a
// full disk, as a rule).
constexpr int kNothingWritten = -1;

// Returns 0 once every byte is written; else the system's error code of
// the write that failed (errno, GetLastError()), or kNothingWritten. The
// bytes before a failure stay written.
int WriteAll(Descriptor descriptor, std::string_view bytes);

}  // namespace strforge
