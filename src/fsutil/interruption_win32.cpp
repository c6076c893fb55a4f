// Interruptions on Windows: the console's events Ctrl+C, Ctrl+Break and
// the console closed. Their handler runs on a thread of its own, beside
// the thread that saves: a lock keeps it out of the held steps, and once
// it has the lock it keeps it, so that no save takes a step again before
// the process ends.
#include <windows.h>

#include <atomic>

#include "fsutil/interruption.h"

namespace strforge {
namespace {

SRWLOCK lock = SRWLOCK_INIT;

// The name of the live temporary file; null when there is none.
std::string& Name() {
  static std::string name;
  return name;
}
std::atomic<const char*> live{nullptr};

thread_local int held = 0;
// Set when an event has come: the handler is on its way to end the process.
std::atomic<bool> interrupted{false};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;  // the system's own handler decides
  }
  RemoveTemporaryBeforeExit();
  // What the system's own handler does for these events (Wine's ends with
  // 0, which would read as success).
  ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

}  // namespace

void HandleInterruptions() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

InterruptionsHeld::InterruptionsHeld() {
  if (held++ == 0) AcquireSRWLockExclusive(&lock);
}

InterruptionsHeld::~InterruptionsHeld() {
  if (--held > 0) return;
  ReleaseSRWLockExclusive(&lock);
  // An event that came meanwhile ends the process here, as a signal
  // would: the thread that saves goes no further.
  if (interrupted.load()) Sleep(INFINITE);
}

// The console's events come on a thread of their own anyway.
UninterruptedThreadsStart::UninterruptedThreadsStart() {}
UninterruptedThreadsStart::~UninterruptedThreadsStart() {}

void RecordTemporary(const std::string& path, int /*directory*/) {
  Name() = path;
  live.store(Name().c_str());
}

void ForgetTemporary() { live.store(nullptr); }

void RemoveTemporaryBeforeExit() {
  interrupted.store(true);
  // Waits for a held step to end; never let go, as the process ends.
  AcquireSRWLockExclusive(&lock);
  // The file is open for writing, shared for deletion: it goes when the
  // process's handles close.
  if (const char* name = live.exchange(nullptr)) DeleteFileA(name);
}

}  // namespace strforge
