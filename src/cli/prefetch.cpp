#include "cli/prefetch.h"

#include <algorithm>

#include "cli/process.h"

namespace strforge {

// The workers read, encode and write early (Disk::PrepareSave), and into
// a new tree name the files too, which leaves the thread that saves, in
// order, little of its own: five keep it busy, where three held a batch
// into a new tree back by a third. They are counted from the CPUs this
// process may use: on one, workers would only share it with the thread
// that saves. Under a limit of address space or data there are none: the
// stacks of threads that ended, and the heaps of their own, keep room
// back that the batch in order may need.
size_t PrefetchThreads() {
  const unsigned cpus = UsableCpus();
  return cpus <= 1 || MemoryLimited() ? 0 : std::min<size_t>(cpus - 1, 5);
}

}  // namespace strforge
