// Interruptions on POSIX: SIGINT, SIGTERM and SIGHUP. The handler runs on
// the thread that saves, as every other thread is started with them
// blocked; a held step blocks them on that thread too, so the handler
// never runs in its middle.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "fsutil/interruption.h"
#include "fsutil/named_early_posix.h"

namespace strforge {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t Signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kSignals) sigaddset(&set, signal);
  return set;
}

// The name of the live temporary file. The handler reads only the
// pointer: null, or the name as it stays until it is forgotten.
std::string& Name() {
  static std::string name;
  return name;
}
std::atomic<const char*> live{nullptr};
std::atomic<int> live_directory{-1};  // what `live` is relative to, or -1
static_assert(std::atomic<const char*>::is_always_lock_free);

thread_local int held = 0;
thread_local sigset_t mask_before;

void Hold() {
  if (held++ > 0) return;
  const sigset_t signals = Signals();
  pthread_sigmask(SIG_BLOCK, &signals, &mask_before);
}

void Release() {
  // A signal that came meanwhile is handled here, before this returns.
  if (--held == 0) pthread_sigmask(SIG_SETMASK, &mask_before, nullptr);
}

void OnInterruption(int signal) {
  const int saved = errno;
  RemoveTemporaryBeforeExit();
  // The default action ends the process, so that its status names the
  // signal. The signal is blocked while its handler runs: raised again, it
  // comes as soon as the handler returns.
  ::signal(signal, SIG_DFL);
  raise(signal);
  errno = saved;
}

}  // namespace

void HandleInterruptions() {
  struct sigaction action = {};
  action.sa_handler = OnInterruption;
  action.sa_mask = Signals();  // a second one waits for the first
  for (int signal : kSignals) {
    struct sigaction before;
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

InterruptionsHeld::InterruptionsHeld() { Hold(); }
InterruptionsHeld::~InterruptionsHeld() { Release(); }

// The threads inherit the blocked signals, for good.
UninterruptedThreadsStart::UninterruptedThreadsStart() { Hold(); }
UninterruptedThreadsStart::~UninterruptedThreadsStart() { Release(); }

void RecordTemporary(const std::string& path, int directory) {
  live.store(nullptr);  // the handler never sees the name while it changes
  Name() = path;
  live_directory.store(directory);
  live.store(Name().c_str());
}

void ForgetTemporary() { live.store(nullptr); }

void RemoveTemporaryBeforeExit() {
  // Nothing is saved after the handler: the process ends with it. Files
  // named before their turn go too, as the run in order had not made them.
  posix::RemoveNamedEarlyBeforeExit();
  if (const char* name = live.exchange(nullptr)) {
    const int directory = live_directory.load();
    if (directory >= 0) {
      unlinkat(directory, name, 0);
    } else {
      unlink(name);
    }
  }
}

}  // namespace strforge
