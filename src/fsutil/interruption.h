// A run may be interrupted at any moment: SIGINT, SIGTERM or SIGHUP on
// POSIX; Ctrl+C, Ctrl+Break or the console closed on Windows. A save that
// replaces a file writes a temporary file beside it first; the one that is
// live (created, and not yet renamed into place or removed) is recorded
// here, so that the handler removes it before the process ends as the
// interruption would have ended it. The steps that must not be cut in two
// (renaming the temporary file and forgetting it, overwriting a file in
// place; on Windows, where the handler runs on a thread of its own, also
// creating and recording the temporary file) hold interruptions off while
// they run, so a destination has its old bytes or its new ones, never a
// mix.
// Platform parts: interruption_posix.cpp, interruption_win32.cpp.
#pragma once

#include <string>

namespace strforge {

// Installs the handlers, once, at start-up, before any other thread
// starts. An interruption that the process was started to ignore stays
// ignored.
void HandleInterruptions();

// While one of these lives on the thread that saves, an interruption
// waits; it is handled as soon as the last one on that thread is gone.
// They nest.
class InterruptionsHeld {
 public:
  InterruptionsHeld();
  ~InterruptionsHeld();
  InterruptionsHeld(const InterruptionsHeld&) = delete;
  InterruptionsHeld& operator=(const InterruptionsHeld&) = delete;
};

// Threads started while one of these lives never take an interruption:
// it reaches the thread that saves, whose held steps it must wait for.
class UninterruptedThreadsStart {
 public:
  UninterruptedThreadsStart();
  ~UninterruptedThreadsStart();
  UninterruptedThreadsStart(const UninterruptedThreadsStart&) = delete;
  UninterruptedThreadsStart& operator=(const UninterruptedThreadsStart&) = delete;
};

// `path` is the live temporary file now; there is one at a time. Given a
// directory's descriptor (POSIX), `path` is the name in that directory,
// and the removal goes through it, wherever the directory has moved.
void RecordTemporary(const std::string& path, int directory = -1);
// The live temporary file has been renamed into place or removed. Called
// with interruptions held, in the same step as the rename or removal.
void ForgetTemporary();
// What the handler does first: removes the live temporary file, if there
// is one, and keeps any save from starting a step again. Safe in a signal
// handler; the process is about to end.
void RemoveTemporaryBeforeExit();

}  // namespace strforge
