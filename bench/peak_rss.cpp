// Runs a command and reports its wall time, CPU time and peak resident
// memory. bench/run.py starts every timed command through this small
// process: a command started straight from the Python interpreter reports
// the interpreter's memory as its own peak, since exec keeps the peak of
// the image it replaces.
//
//   peak_rss STDOUT_FILE COMMAND [ARG...]
//
// The command's standard output goes to STDOUT_FILE; peak_rss prints
// "<wall seconds> <cpu seconds> <peak bytes> <exit code>".
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <cstdio>
#include <cstring>

extern char** environ;

namespace {

double Seconds(const timespec& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: peak_rss STDOUT_FILE COMMAND [ARG...]\n");
    return 2;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);

  timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid;
  if (int error = posix_spawnp(&pid, argv[2], &actions, nullptr, argv + 2, environ)) {
    std::fprintf(stderr, "peak_rss: cannot run %s: %s\n", argv[2], std::strerror(error));
    return 2;
  }
  int status = 0;
  rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) {
    std::perror("peak_rss: wait4");
    return 2;
  }
  clock_gettime(CLOCK_MONOTONIC, &end);

  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%.6f %.6f %ld %d\n", Seconds(end) - Seconds(start),
              Seconds(usage.ru_utime) + Seconds(usage.ru_stime), usage.ru_maxrss * 1024L, code);
  return 0;
}
