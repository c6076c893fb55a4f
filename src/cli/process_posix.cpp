// The process on POSIX: argv is already split by the shell.
#include <malloc.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "cli/command_line.h"
#include "cli/prefetch.h"
#include "cli/process.h"
#include "cli/program_path.h"
#include "console/terminal.h"
#include "fsutil/interruption.h"

// The linker places this symbol at the executable's ELF header, the first
// byte of its image, wherever the image was loaded; a static executable has
// no dynamic loader to ask.
extern "C" const char __ehdr_start[] __attribute__((visibility("hidden")));

namespace strforge {
namespace {

std::vector<std::string>& Arguments() {
  static std::vector<std::string> arguments;
  return arguments;
}

// The name the program was started by, argv[0].
std::string& StartedAs() {
  static std::string name;
  return name;
}

// Without /proc: the name the program was started by, made absolute, with
// its links followed where they can be, as /proc would give it.
std::string PathStartedBy() {
  std::string work_dir(PATH_MAX, '\0');
  if (!getcwd(work_dir.data(), work_dir.size())) work_dir.clear();
  work_dir.resize(std::strlen(work_dir.c_str()));
  const char* search_path = getenv("PATH");
  const std::string started = ProgramPath(
      StartedAs(), work_dir, search_path ? search_path : "", [](const std::string& file) {
        struct stat st;
        return stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
               access(file.c_str(), X_OK) == 0;
      });
  std::string path(PATH_MAX, '\0');
  if (!realpath(started.c_str(), path.data())) return started;
  path.resize(std::strlen(path.c_str()));
  return path;
}

}  // namespace

void StartProcess() {
  HandleInterruptions();
  // A write past the file-size limit (ulimit -f) fails as a write, with
  // EFBIG, and is reported like a full disk; the signal would kill the run
  // without a report and leave a save's temporary file behind.
  signal(SIGXFSZ, SIG_IGN);
#ifdef M_ARENA_MAX
  // A heap for each thread of a batch: threads that share one wait for
  // each other's every allocation, and each result prepared early is
  // freed by the thread that made it (cli/prefetch.h), so its memory goes
  // back to that thread's heap.
  mallopt(M_ARENA_MAX, static_cast<int>(PrefetchThreads() + 1));
#endif
}

void SetMainArguments(int argc, char** argv) {
  Arguments().clear();
  StartedAs() = argc > 0 && argv[0] ? argv[0] : "";
  for (int i = 1; i < argc; ++i) Arguments().emplace_back(argv[i]);
}

const std::vector<std::string>& ProcessArguments() { return Arguments(); }

std::string ModulePathOf(const void*) {
  // All of the tool's code is linked into the executable.
  std::string path(PATH_MAX, '\0');
  ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0) return PathStartedBy();
  path.resize(static_cast<size_t>(length));
  return path;
}

uintptr_t ImageOffset(const void* address) {
  return reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(__ehdr_start);
}

bool MemoryLimited() {
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    struct rlimit limit;
    if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) return true;
  }
  return false;
}

unsigned UsableCpus() {
  // A machine of very many CPUs needs a wider set than cpu_set_t.
  for (size_t cpus = CPU_SETSIZE; cpus <= 65536; cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (!set) break;
    const size_t size = CPU_ALLOC_SIZE(cpus);
    const bool known = sched_getaffinity(0, size, set) == 0;
    const int error = errno;
    const int count = known ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    if (known) return count > 0 ? static_cast<unsigned>(count) : 1;
    if (error != EINVAL) break;
  }
  const unsigned all = std::thread::hardware_concurrency();
  return all > 0 ? all : 1;
}

void ShowFailureText(std::string_view text) {
  std::string lines(text);
  lines += '\n';
  WriteStandardError(lines);
}

// A POSIX system has no ANSI code page: its text has no one page.
unsigned AnsiCodePage() { return 0; }

}  // namespace strforge
