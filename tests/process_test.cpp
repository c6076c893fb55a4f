// The CPUs the process may run on decide how many threads read ahead of a
// batch: the test narrows its own set of CPUs and puts it back afterwards.
#include "cli/process.h"

#include <gtest/gtest.h>

#include "cli/prefetch.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

namespace strforge {
namespace {

// Keeps the process on the first `count` of the CPUs it was given while it
// lives. On Linux the set is the calling thread's, which is the one the
// tool's main thread asks about.
class PinnedCpus {
 public:
  explicit PinnedCpus(unsigned count) {
#ifdef _WIN32
    DWORD_PTR system = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &old_, &system);
    DWORD_PTR narrowed = 0;
    for (unsigned bit = 0; bit < 64 && count > 0; ++bit) {
      const DWORD_PTR cpu = DWORD_PTR{1} << bit;
      if (old_ & cpu) {
        narrowed |= cpu;
        --count;
      }
    }
    pinned_ = SetProcessAffinityMask(GetCurrentProcess(), narrowed) != 0;
#else
    sched_getaffinity(0, sizeof old_, &old_);
    cpu_set_t narrowed;
    CPU_ZERO(&narrowed);
    for (int cpu = 0; cpu < CPU_SETSIZE && count > 0; ++cpu) {
      if (CPU_ISSET(cpu, &old_)) {
        CPU_SET(cpu, &narrowed);
        --count;
      }
    }
    pinned_ = sched_setaffinity(0, sizeof narrowed, &narrowed) == 0;
#endif
  }

  ~PinnedCpus() {
#ifdef _WIN32
    SetProcessAffinityMask(GetCurrentProcess(), old_);
#else
    sched_setaffinity(0, sizeof old_, &old_);
#endif
  }

  PinnedCpus(const PinnedCpus&) = delete;
  PinnedCpus& operator=(const PinnedCpus&) = delete;

  bool pinned() const { return pinned_; }

 private:
#ifdef _WIN32
  DWORD_PTR old_ = 0;
#else
  cpu_set_t old_;
#endif
  bool pinned_ = false;
};

TEST(UsableCpusTest, WorkersAreCountedFromTheCpusTheProcessMayUse) {
  const unsigned given = UsableCpus();
  ASSERT_GE(given, 1u);
  struct Case {
    unsigned cpus;
    size_t workers;
  };
  // One CPU gets no worker; beyond six, five workers are the most.
  for (Case c : {Case{1, 0}, Case{2, 1}, Case{3, 2}, Case{4, 3}, Case{5, 4}, Case{6, 5}, Case{7, 5}}) {
    SCOPED_TRACE(c.cpus);
    if (c.cpus > given) break;
    PinnedCpus pin(c.cpus);
    ASSERT_TRUE(pin.pinned());
    EXPECT_EQ(UsableCpus(), c.cpus);
    EXPECT_EQ(PrefetchThreads(), c.workers);
  }
  EXPECT_EQ(UsableCpus(), given);  // the set is the process's again
}

}  // namespace
}  // namespace strforge
