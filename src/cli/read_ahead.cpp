#include "cli/read_ahead.h"

#include <algorithm>

#include "cli/process.h"

namespace strforge {

// The thread that saves, in order, links in what the others have read,
// encoded and written ahead (Disk::PrepareSave): about a third of what
// each of three does. Beyond three, more only cost memory. They are
// counted from the CPUs this process may use: on one, workers would only
// take turns with the thread that saves.
size_t ReadAheadThreads() {
  const unsigned cpus = UsableCpus();
  return cpus <= 1 ? 0 : std::min<size_t>(cpus - 1, 3);
}

}  // namespace strforge
