#include "cli/read_ahead.h"

#include <algorithm>

namespace strforge {

// The thread that saves, in order, links in what the others have read,
// encoded and written ahead (Disk::PrepareSave): about a third of what
// each of three does. Beyond three, more only cost memory.
size_t ReadAheadThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores <= 1 ? 0 : std::min<size_t>(cores - 1, 3);
}

}  // namespace strforge
