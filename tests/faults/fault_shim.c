/* An LD_PRELOAD shim that injects file-system faults into the tool, driven
 * by environment variables:
 *
 *   STRFORGE_FAULT_WRITE_PATH   fnmatch pattern for the paths of open files
 *   STRFORGE_FAULT_WRITE_LIMIT  the free space, in bytes, that such files
 *                               may grow by in all; past it write() fails
 *                               with ENOSPC and posix_fallocate() with
 *                               ENOSPC, as on a disk that has filled up.
 *                               Writing over bytes a file already has takes
 *                               no space, but filling a hole does; a file
 *                               without a name (unnamed,
 *                               or removed while open) gives its bytes
 *                               back when it is closed.
 *   STRFORGE_FAULT_OPEN_PATH    fnmatch pattern for paths passed to open()
 *   STRFORGE_FAULT_UNLINK       a path removed just before the first such
 *                               open (a file that vanishes meanwhile)
 *   STRFORGE_FAULT_WAIT_FOR     a path whose existence the first such open
 *                               waits for (at most 20 s), so that a test can
 *                               act while the tool stands still
 *   STRFORGE_FAULT_WAIT_WRITES  instead: the first such open waits until this
 *                               many writes to files that the disk-full
 *                               fault covers have been made (at most 20 s),
 *                               say by the threads that read ahead
 *   STRFORGE_FAULT_READ_PATH    fnmatch pattern for the paths of files read
 *   STRFORGE_FAULT_READ_FROM    the first read() of such files that the fault
 *                               hits, counting from 1 over the whole run
 *   STRFORGE_FAULT_READ_ERRNO   that read and every later one of such files
 *                               fail with this error number (EIO when unset)
 *   STRFORGE_FAULT_READ_SHRINK  instead: just before that one read the file
 *                               is cut to this many bytes, as if another
 *                               program had rewritten it meanwhile
 *
 * Holding a save still, so that a test can interrupt it at a known step:
 *
 *   STRFORGE_FAULT_HOLD_WRITE   fnmatch pattern for the path of an open file:
 *                               the first write() to it stands still before
 *                               it writes anything
 *   STRFORGE_FAULT_HOLD_OPEN    fnmatch pattern for the path of an open():
 *                               the first such open stands still before it
 *                               opens anything, whichever thread makes it
 *   STRFORGE_FAULT_HOLD_RENAME  fnmatch pattern for the old path of a
 *                               rename() or renameat(): the first such
 *                               rename stands still
 *                               before it renames
 *   STRFORGE_FAULT_HOLD_RENAMED the same, once it has renamed
 *   STRFORGE_FAULT_HELD         a file created when the tool stands still,
 *                               holding its process id (under Wine, that of
 *                               the process to signal)
 *   STRFORGE_FAULT_RELEASE      a path whose existence ends the standstill
 *                               (at most 20 s)
 *
 * A temporary file:
 *
 *   STRFORGE_FAULT_TMPFILE_ROOM tmpfile() makes none where this is -1, as
 *                               where the temporary directory cannot be
 *                               written; else fwrite() to the file it makes
 *                               takes at most this many bytes in all, and
 *                               then fails with ENOSPC, as on a full disk
 *   STRFORGE_FAULT_TMPFILE_EIO  fread() from that file fails with EIO
 *
 * A terminal:
 *
 *   STRFORGE_FAULT_NO_TIOCSTI   ioctl(TIOCSTI), which puts a byte into a
 *                               terminal's input, is refused with EIO, as
 *                               a kernel refuses it to a user without
 *                               CAP_SYS_ADMIN where dev.tty.legacy_tiocsti
 *                               is 0
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

/* The tool writes on threads of its own: the room is taken under a lock,
 * as a file system takes it. */
static pthread_mutex_t room_lock = PTHREAD_MUTEX_INITIALIZER;
static long long used;
static long covered_writes;
static int open_fired;
static int hold_fired;
static long reads;

static void* Real(const char* name) { return dlsym(RTLD_NEXT, name); }

/* The path of an open file, or 0 when it has none. */
static const char* PathOf(int fd, char* path, size_t size) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, size - 1);
  if (n < 0) return 0;
  path[n] = '\0';
  return path;
}

/* True when fd is open on a path that matches the pattern, which goes to
 * path[size]. */
static int Covers(int fd, const char* pattern, char* path, size_t size) {
  return PathOf(fd, path, size) && fnmatch(pattern, path, 0) == 0;
}

static void WaitFor(const char* path) {
  struct timespec tick = {0, 10 * 1000 * 1000};
  for (int i = 0; i < 2000 && access(path, F_OK) != 0; ++i) nanosleep(&tick, NULL);
}

/* Stands still the first time `path` matches the pattern in `variable`,
 * after saying so, until the test releases it. */
static void Hold(const char* variable, const char* path) {
  const char* pattern = getenv(variable);
  if (hold_fired || !pattern || !path || fnmatch(pattern, path, 0) != 0) return;
  hold_fired = 1;
  const char* held = getenv("STRFORGE_FAULT_HELD");
  const char* release = getenv("STRFORGE_FAULT_RELEASE");
  if (held) {
    int (*real_open)(const char*, int, ...) = (int (*)(const char*, int, ...))Real("open");
    char pid[32];
    int length = snprintf(pid, sizeof pid, "%ld\n", (long)getpid());
    /* Written to a new name, then renamed: the test never reads half. */
    char part[8192];
    snprintf(part, sizeof part, "%s.part", held);
    int fd = real_open(part, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ssize_t (*real_write)(int, const void*, size_t) =
          (ssize_t (*)(int, const void*, size_t))Real("write");
      if (real_write(fd, pid, (size_t)length) != length) { /* the test times out */ }
      close(fd);
      int (*real_rename)(const char*, const char*) =
          (int (*)(const char*, const char*))Real("rename");
      real_rename(part, held);
    }
  }
  if (release) WaitFor(release);
}

int rename(const char* from, const char* to) {
  static int (*real)(const char*, const char*);
  if (!real) real = (int (*)(const char*, const char*))Real("rename");
  Hold("STRFORGE_FAULT_HOLD_RENAME", from);
  int result = real(from, to);
  int reason = errno;
  Hold("STRFORGE_FAULT_HOLD_RENAMED", from);
  errno = reason;
  return result;
}

/* The same for a rename through directory descriptors: the old path is
 * matched as the directory's path and the name. */
int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  static int (*real)(int, const char*, int, const char*);
  if (!real) real = (int (*)(int, const char*, int, const char*))Real("renameat");
  char path[8192];
  const char* dir = from_dir == AT_FDCWD || from[0] == '/' ? 0 : PathOf(from_dir, path, 4096);
  char full[8192 + 4096];
  snprintf(full, sizeof full, "%s%s%s", dir ? dir : "", dir ? "/" : "", from);
  Hold("STRFORGE_FAULT_HOLD_RENAME", full);
  int result = real(from_dir, from, to_dir, to);
  int reason = errno;
  Hold("STRFORGE_FAULT_HOLD_RENAMED", full);
  errno = reason;
  return result;
}

/* The free space left when fd is a file that the disk-full fault covers;
 * -1 when it is not. */
static long long Room(int fd) {
  const char* pattern = getenv("STRFORGE_FAULT_WRITE_PATH");
  const char* limit = getenv("STRFORGE_FAULT_WRITE_LIMIT");
  if (!pattern || !limit) return -1;
  char path[8192];
  if (!PathOf(fd, path, sizeof path) || fnmatch(pattern, path, 0) != 0) return -1;
  long long room = atoll(limit) - used;
  return room > 0 ? room : 0;
}

/* How many bytes from `at` on the file already has: those take no space
 * when written again. Devices and pipes have none, and the holes of a
 * sparse file none either: its blocks are taken as lying at its start. */
static long long Allocated(int fd, long long at) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  long long had = (long long)st.st_blocks * 512;
  if (had > st.st_size) had = st.st_size;
  return had > at ? had - at : 0;
}

ssize_t write(int fd, const void* buffer, size_t count) {
  static ssize_t (*real)(int, const void*, size_t);
  if (!real) real = (ssize_t (*)(int, const void*, size_t))Real("write");
  if (!hold_fired && getenv("STRFORGE_FAULT_HOLD_WRITE")) {
    char path[8192];
    Hold("STRFORGE_FAULT_HOLD_WRITE", PathOf(fd, path, sizeof path));
  }
  pthread_mutex_lock(&room_lock);
  long long room = Room(fd);
  if (room < 0) {
    pthread_mutex_unlock(&room_lock);
    return real(fd, buffer, count);
  }
  off_t at = lseek(fd, 0, SEEK_CUR);
  long long free_ride = at < 0 ? 0 : Allocated(fd, at);
  if ((long long)count > free_ride + room) {
    count = (size_t)(free_ride + room);
    if (count == 0) {
      pthread_mutex_unlock(&room_lock);
      errno = ENOSPC;
      return -1;
    }
  }
  ssize_t n = real(fd, buffer, count);
  int reason = errno;
  if (n > free_ride) used += n - free_ride;
  if (n > 0) __atomic_add_fetch(&covered_writes, 1, __ATOMIC_SEQ_CST);
  pthread_mutex_unlock(&room_lock);
  errno = reason;
  return n;
}

int close(int fd) {
  static int (*real)(int);
  if (!real) real = (int (*)(int))Real("close");
  struct stat st;
  pthread_mutex_lock(&room_lock);
  if (Room(fd) >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 0) {
    used -= (long long)st.st_size;
  }
  int result = real(fd);
  int reason = errno;
  pthread_mutex_unlock(&room_lock);
  errno = reason;
  return result;
}

static int Fallocate(const char* name, int fd, off_t offset, off_t length) {
  int (*real)(int, off_t, off_t) = (int (*)(int, off_t, off_t))Real(name);
  pthread_mutex_lock(&room_lock);
  long long room = Room(fd);
  long long growth = length - Allocated(fd, offset);
  int result = room >= 0 && growth > room ? ENOSPC : real(fd, offset, length);
  if (room >= 0 && result == 0 && growth > 0) used += growth;
  pthread_mutex_unlock(&room_lock);
  return result;
}

int posix_fallocate(int fd, off_t offset, off_t length) {
  return Fallocate("posix_fallocate", fd, offset, length);
}

int posix_fallocate64(int fd, off_t offset, off_t length) {
  return Fallocate("posix_fallocate64", fd, offset, length);
}

static void BeforeOpen(const char* path) {
  Hold("STRFORGE_FAULT_HOLD_OPEN", path);
  const char* pattern = getenv("STRFORGE_FAULT_OPEN_PATH");
  if (!pattern || open_fired || fnmatch(pattern, path, 0) != 0) return;
  open_fired = 1;
  const char* victim = getenv("STRFORGE_FAULT_UNLINK");
  if (victim) unlink(victim);
  const char* wait_for = getenv("STRFORGE_FAULT_WAIT_FOR");
  if (wait_for) WaitFor(wait_for);
  const char* writes = getenv("STRFORGE_FAULT_WAIT_WRITES");
  struct timespec tick = {0, 10 * 1000 * 1000};
  for (int i = 0; writes && i < 2000 &&
                  __atomic_load_n(&covered_writes, __ATOMIC_SEQ_CST) < atol(writes); ++i) {
    nanosleep(&tick, NULL);
  }
}

#define OPEN_SHIM(name, ...)                                            \
  int name(__VA_ARGS__, int flags, ...) {                               \
    static int (*real)();                                               \
    if (!real) real = (int (*)())Real(#name);                           \
    mode_t mode = 0;                                                    \
    char full[8192];                                                    \
    (void)full;                                                         \
    if (flags & (O_CREAT | O_TMPFILE)) {                                \
      va_list args;                                                     \
      va_start(args, flags);                                            \
      mode = va_arg(args, mode_t);                                      \
      va_end(args);                                                     \
    }                                                                   \
    BeforeOpen(FULL_PATH);                                              \
    return OPEN_CALL;                                                   \
  }

/* The path that a name within the directory `dir` stands for, for the
 * patterns to match: the tool opens most files from their directory. */
static const char* FullPath(int dir, const char* path, char* full, size_t size) {
  char dir_path[4096];
  if (dir == AT_FDCWD || path[0] == '/' || !PathOf(dir, dir_path, sizeof dir_path)) return path;
  snprintf(full, size, "%s/%s", dir_path, path);
  return full;
}

#define OPEN_CALL real(path, flags, mode)
#define FULL_PATH path
OPEN_SHIM(open, const char* path)
OPEN_SHIM(open64, const char* path)
#undef OPEN_CALL
#undef FULL_PATH
#define OPEN_CALL real(dir, path, flags, mode)
#define FULL_PATH FullPath(dir, path, full, sizeof full)
OPEN_SHIM(openat, int dir, const char* path)
OPEN_SHIM(openat64, int dir, const char* path)

ssize_t read(int fd, void* buffer, size_t count) {
  static ssize_t (*real)(int, void*, size_t);
  if (!real) real = (ssize_t (*)(int, void*, size_t))Real("read");
  const char* pattern = getenv("STRFORGE_FAULT_READ_PATH");
  const char* from = getenv("STRFORGE_FAULT_READ_FROM");
  char path[8192];
  if (!pattern || !from || !Covers(fd, pattern, path, sizeof path)) {
    return real(fd, buffer, count);
  }
  /* The tool reads ahead on threads of its own. */
  long n = __atomic_add_fetch(&reads, 1, __ATOMIC_SEQ_CST);
  const char* shrink = getenv("STRFORGE_FAULT_READ_SHRINK");
  if (shrink) {
    if (n == atol(from) && truncate(path, atoll(shrink)) != 0) abort();
  } else if (n >= atol(from)) {
    const char* number = getenv("STRFORGE_FAULT_READ_ERRNO");
    errno = number ? atoi(number) : EIO;
    return -1;
  }
  return real(fd, buffer, count);
}

int ioctl(int fd, unsigned long request, ...) {
  static int (*real)(int, unsigned long, ...);
  if (!real) real = (int (*)(int, unsigned long, ...))Real("ioctl");
  va_list args;
  va_start(args, request);
  void* argument = va_arg(args, void*);
  va_end(args);
  if (request == TIOCSTI && getenv("STRFORGE_FAULT_NO_TIOCSTI")) {
    errno = EIO;
    return -1;
  }
  return real(fd, request, argument);
}

static FILE* temporary;
static long long temporary_room;

FILE* tmpfile(void) {
  FILE* (*real)(void) = (FILE * (*)(void)) Real("tmpfile");
  const char* room = getenv("STRFORGE_FAULT_TMPFILE_ROOM");
  if (!room) return real();
  if (atoll(room) < 0) {
    errno = EACCES;
    return NULL;
  }
  temporary = real();
  temporary_room = atoll(room);
  return temporary;
}

size_t fwrite(const void* buffer, size_t size, size_t count, FILE* stream) {
  size_t (*real)(const void*, size_t, size_t, FILE*) =
      (size_t (*)(const void*, size_t, size_t, FILE*))Real("fwrite");
  if (!temporary || stream != temporary || size == 0) return real(buffer, size, count, stream);
  if ((long long)(size * count) <= temporary_room) {
    temporary_room -= (long long)(size * count);
    return real(buffer, size, count, stream);
  }
  /* What fits is written, as a disk that fills up part way through. */
  size_t fits = (size_t)temporary_room / size;
  size_t written = fits > 0 ? real(buffer, size, fits, stream) : 0;
  temporary_room = 0;
  errno = ENOSPC;
  return written;
}

size_t fread(void* buffer, size_t size, size_t count, FILE* stream) {
  size_t (*real)(void*, size_t, size_t, FILE*) =
      (size_t (*)(void*, size_t, size_t, FILE*))Real("fread");
  if (temporary && stream == temporary && getenv("STRFORGE_FAULT_TMPFILE_EIO")) {
    errno = EIO;
    return 0;
  }
  return real(buffer, size, count, stream);
}
