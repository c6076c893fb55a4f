#include <windows.h>

#include <algorithm>

#include "base/write_all.h"

namespace strforge {
namespace {

// A pipe set to PIPE_NOWAIT takes no byte, and says so by success, while
// its buffer is full.
bool NonBlockingPipe(HANDLE handle) {
  DWORD state = 0;
  return GetFileType(handle) == FILE_TYPE_PIPE &&
         GetNamedPipeHandleState(handle, &state, nullptr, nullptr, nullptr, nullptr, 0) &&
         (state & PIPE_NOWAIT) != 0;
}

}  // namespace

int WriteAll(Descriptor descriptor, std::string_view bytes) {
  HANDLE handle = reinterpret_cast<HANDLE>(descriptor);
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 30));
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data() + done, chunk, &written, nullptr))
      return static_cast<int>(GetLastError());
    if (written == 0) {
      if (!NonBlockingPipe(handle)) return kNothingWritten;
      Sleep(1);  // no call waits for room in a pipe
      continue;
    }
    done += written;
  }
  return 0;
}

}  // namespace strforge
