#include "cli/prefetch.h"

#include <algorithm>

#include "cli/process.h"

namespace strforge {

// The thread that saves, in order, gives names to what the others have
// read, encoded and written early (Disk::PrepareSave), which is less work
// than theirs: three workers keep it busy, and more only cost memory. They
// are counted from the CPUs this process may use: on one, workers would
// only share it with the thread that saves.
size_t PrefetchThreads() {
  const unsigned cpus = UsableCpus();
  return cpus <= 1 ? 0 : std::min<size_t>(cpus - 1, 3);
}

}  // namespace strforge
