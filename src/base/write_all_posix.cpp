#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/write_all.h"

namespace strforge {
namespace {

// Waits until fd takes bytes again; false, with errno as the write left
// it, when that cannot be waited for.
bool WaitUntilWritable(int fd) {
  const int reason = errno;
  pollfd ready = {fd, POLLOUT, 0};
  while (poll(&ready, 1, -1) < 0) {
    if (errno != EINTR) {
      errno = reason;
      return false;
    }
  }
  return true;
}

}  // namespace

int WriteAll(Descriptor descriptor, std::string_view bytes) {
  const int fd = static_cast<int>(descriptor);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, std::min<size_t>(bytes.size() - done, 1 << 30));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitUntilWritable(fd)) continue;
    if (n < 0) return errno;
    if (n == 0) return kNothingWritten;
    done += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace strforge
