// The list of files named before their turn. An entry goes from free to
// claimed (its path copied in) to busy (being linked or removed) to named,
// and back to free; every change is sequentially consistent. A thread that
// links marks its entry busy before it looks whether an interruption has
// begun, and the handler says so before it looks at the entries, waiting
// for each busy one: so a link either sees the interruption and is not
// made, or is seen by the handler, which removes it.
#include "fsutil/named_early_posix.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "fsutil/disk_posix.h"
#include "fsutil/interruption.h"

namespace strforge::posix {
namespace {

enum State : int { kFree, kClaimed, kBusy, kNamed };

struct Entry {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free);

Entry entries[kNamedEarlyLimit];
std::atomic<bool> stopping{false};

Entry* Claim() {
  for (Entry& entry : entries) {
    int expected = kFree;
    if (entry.state.compare_exchange_strong(expected, kClaimed)) return &entry;
  }
  return nullptr;
}

}  // namespace

int NameEarly(int fd, const std::string& path) {
  errno = 0;  // only a link that failed sets it
  const size_t length = path.size();
  if (length >= PATH_MAX || stopping.load()) return -1;
  Entry* entry = Claim();
  if (!entry) return -1;
  std::memcpy(entry->path, path.c_str(), length + 1);
  entry->state.store(kBusy);
  if (stopping.load()) {
    entry->state.store(kFree);
    return -1;
  }
  // The link fails where anything stands at the name.
  const bool linked = LinkUnnamed(fd, path);
  const int error = errno;
  entry->state.store(linked ? kNamed : kFree);
  errno = error;
  return linked ? static_cast<int>(entry - entries) : -1;
}

void KeepNamedEarly(int number) { entries[number].state.store(kFree); }

void RemoveNamedEarly(int number, int fd) {
  struct stat mine;
  if (fstat(fd, &mine) != 0) mine.st_ino = 0;  // no file has it: the name stays
  RemoveNamedEarly(number, mine);
}

void RemoveNamedEarly(int number, const struct stat& mine) {
  // The handler waits for a busy entry: it must not interrupt this one.
  InterruptionsHeld held;
  Entry& entry = entries[number];
  int expected = kNamed;
  if (!entry.state.compare_exchange_strong(expected, kBusy)) return;
  // Another program may have put a file of its own at the name meanwhile.
  struct stat there;
  if (lstat(entry.path, &there) == 0 && mine.st_dev == there.st_dev &&
      mine.st_ino == there.st_ino) {
    unlink(entry.path);
  }
  entry.state.store(kFree);
}

void RemoveNamedEarlyBeforeExit() {
  stopping.store(true);
  for (Entry& entry : entries) {
    int state = kNamed;
    while (!entry.state.compare_exchange_weak(state, kBusy)) {
      if (state != kNamed && state != kBusy) break;  // free, or claimed and never to be linked
      state = kNamed;
    }
    if (state == kNamed) unlink(entry.path);  // it stays busy: the process ends
  }
}

}  // namespace strforge::posix
