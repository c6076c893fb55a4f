// The few tests that make POSIX objects themselves (a FIFO, a file size
// limit) are built where the calls for them exist: there this header
// defines STRFORGE_POSIX_CALLS, and what those tests share.
#pragma once

#if __has_include(<sys/resource.h>)
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#define STRFORGE_POSIX_CALLS 1

namespace strforge {

// Makes every write past `bytes` in any file fail, while it lives: a full
// disk, for this process only.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_signal_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_signal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_;
  void (*old_signal_)(int);
};

}  // namespace strforge
#endif
