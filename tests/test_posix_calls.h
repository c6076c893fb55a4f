// The few tests that make POSIX objects themselves (a FIFO, a file size
// limit, a process of another user) are built where the calls for them
// exist: there this header defines STRFORGE_POSIX_CALLS, and what those
// tests share.
#pragma once

#include <filesystem>
#include <functional>

#if __has_include(<sys/resource.h>)
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <gtest/gtest.h>
#define STRFORGE_POSIX_CALLS 1
#endif

namespace strforge {

#ifdef STRFORGE_POSIX_CALLS
// Makes every write past `bytes` in any file fail, while it lives: a full
// disk, for this process only.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_signal_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_signal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_;
  void (*old_signal_)(int);
};

// Runs `test`, which may use the test's assertions, as a user whom
// permissions hold for. Root passes every permission check, so what a save
// does where it may not write cannot be seen as root, which is how CI runs
// the tests: there `test` runs in a child process that first gives `dir`
// and everything in it to the user "nobody", then becomes that user, as
// the fault suite runs the tool. The child reports its own failures; they
// fail the test here, and a skip there skips it here.
//
// `as_root`, where given, runs in the child after that, still as root, and
// the user is then a member of `group` as well, where given.
inline void AsUnprivilegedUser(const std::filesystem::path& dir,
                               const std::function<void()>& test,
                               const std::function<void()>& as_root = {}, gid_t group = 0) {
  if (geteuid() != 0) {
    if (as_root) as_root();
    test();
    return;
  }
  uid_t uid = 65534;
  gid_t gid = 65534;
  if (const passwd* nobody = getpwnam("nobody")) {
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
  }
  enum : int { kPassed, kFailed, kSkipped, kStillRoot };
  std::fflush(nullptr);  // or the child would print what is buffered again
  const pid_t child = fork();
  ASSERT_GE(child, 0) << "fork failed";
  if (child == 0) {
    std::error_code ignored;
    if (lchown(dir.c_str(), uid, gid) != 0) _exit(kStillRoot);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ignored)) {
      if (lchown(entry.path().c_str(), uid, gid) != 0) _exit(kStillRoot);
    }
    if (as_root) as_root();
    if (setgroups(group != 0 ? 1 : 0, &group) != 0 || setgid(gid) != 0 || setuid(uid) != 0 ||
        geteuid() == 0) {
      _exit(kStillRoot);
    }
    test();
    std::fflush(nullptr);
    _exit(::testing::Test::HasFailure() ? kFailed
          : ::testing::Test::IsSkipped() ? kSkipped
                                         : kPassed);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ASSERT_TRUE(WIFEXITED(status)) << "the unprivileged test ended with status " << status;
  switch (WEXITSTATUS(status)) {
    case kPassed:
      return;
    case kSkipped:
      GTEST_SKIP() << "skipped as the unprivileged user";
    case kStillRoot:
      GTEST_SKIP() << "root cannot become another user here";
    default:
      ADD_FAILURE() << "failed as the unprivileged user (above)";
  }
}
#else
// There is no root here: permissions hold for every user.
inline void AsUnprivilegedUser(const std::filesystem::path& /*dir*/,
                               const std::function<void()>& test,
                               const std::function<void()>& as_root = {}, int /*group*/ = 0) {
  if (as_root) as_root();
  test();
}
#endif

}  // namespace strforge
