#include "cli/read_ahead.h"

#include <algorithm>

namespace strforge {

// The thread that saves, in order, does about as much as the others
// together: beyond two of them, more only cost memory.
size_t ReadAheadThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores <= 1 ? 0 : std::min<size_t>(cores - 1, 2);
}

}  // namespace strforge
