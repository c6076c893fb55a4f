// Files that a batch names before their turn, on POSIX. A thread that has
// written a later save into an unnamed file may link it in at once where
// nothing stands at its name; until the save's turn comes the file is
// listed here, so that a run stopped before that turn (by a failure, or by
// SIGINT, SIGTERM or SIGHUP) removes it again and leaves what a run in
// order leaves. Only a kill, a crash or a power cut can leave such a file
// behind; it is whole then, as it was linked in only once written.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace strforge::posix {

// How many files may stand named before their turn at once.
inline constexpr size_t kNamedEarlyLimit = 64;

// Gives the unnamed file `fd` the name `path`, where nothing stands there,
// and lists it; on a thread that takes no interruption. The number to
// keep or remove it by, or -1 where it took no name (something stands
// there, the list is full, the path is too long, or an interruption has
// begun), with errno set where the link failed and 0 otherwise.
int NameEarly(int fd, const std::string& path);
// The turn of file `number` has come: it stays, as any file saved.
void KeepNamedEarly(int number);
// Removes file `number` again (where its name still leads to the file
// `fd`, which is open on it) and takes it off the list.
void RemoveNamedEarly(int number, int fd);
// The same, where its name still leads to the file with the device and
// inode of `mine` (one already closed).
void RemoveNamedEarly(int number, const struct stat& mine);
// For the handler of an interruption, on any thread: no file is named
// from now on, and every one listed is removed. Safe in a signal handler.
void RemoveNamedEarlyBeforeExit();

}  // namespace strforge::posix
