#include "base/write_all.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "test_posix_calls.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace strforge {
namespace {

using std::chrono::milliseconds;

// More than any pipe holds, so that the writer must wait for the reader.
std::string ManyBytes() {
  std::string bytes;
  for (int k = 0; bytes.size() < (1 << 20); ++k) bytes += std::to_string(k) + ',';
  return bytes;
}

#ifdef STRFORGE_POSIX_CALLS
void Ignore(int) {}

// A pipe whose reader starts late and then reads to the end.
class LatePipe {
 public:
  explicit LatePipe(bool non_blocking) {
    EXPECT_EQ(pipe(fds_), 0);
    if (non_blocking) fcntl(fds_[1], F_SETFL, fcntl(fds_[1], F_GETFL) | O_NONBLOCK);
  }
  ~LatePipe() {
    if (fds_[1] >= 0) close(fds_[1]);
    if (reader_.joinable()) reader_.join();
    close(fds_[0]);
  }
  int WriteEnd() const { return fds_[1]; }

  // Starts the reader; `meanwhile` runs on its thread before it reads.
  void ReadLate(std::function<void()> meanwhile) {
    reader_ = std::thread([this, meanwhile] {
      meanwhile();
      char buffer[4096];
      ssize_t n;
      while ((n = read(fds_[0], buffer, sizeof buffer)) != 0) {
        if (n > 0) read_.append(buffer, static_cast<size_t>(n));
      }
    });
  }
  // Closes the write end and returns all that was read.
  std::string Finish() {
    close(fds_[1]);
    fds_[1] = -1;
    reader_.join();
    return read_;
  }

 private:
  int fds_[2] = {-1, -1};
  std::thread reader_;
  std::string read_;
};

// A pipe left non-blocking by another process, or a write cut short by a
// signal: the writer waits and retries, and every byte arrives in order.
TEST(WriteAllTest, WaitsForALateReaderAndRetriesAfterASignal) {
  struct sigaction quiet = {}, old = {};
  quiet.sa_handler = Ignore;  // no SA_RESTART: a blocked call fails with EINTR
  sigaction(SIGUSR1, &quiet, &old);
  const std::string bytes = ManyBytes();
  for (bool non_blocking : {true, false}) {
    for (bool signals : {false, true}) {
      SCOPED_TRACE(std::string(non_blocking ? "non-blocking" : "blocking") +
                   (signals ? ", with signals" : ""));
      LatePipe pipe(non_blocking);
      const pthread_t writer = pthread_self();
      pipe.ReadLate([&] {
        for (int k = 0; k < 10; ++k) {
          std::this_thread::sleep_for(milliseconds(20));
          if (signals) pthread_kill(writer, SIGUSR1);
        }
      });
      EXPECT_EQ(WriteAll(pipe.WriteEnd(), bytes), 0);
      EXPECT_TRUE(pipe.Finish() == bytes);
    }
  }
  sigaction(SIGUSR1, &old, nullptr);
}

TEST(WriteAllTest, ReturnsTheReasonOfTheWriteThatFailed) {
  void (*old)(int) = signal(SIGPIPE, SIG_IGN);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  EXPECT_EQ(WriteAll(ends[1], "no reader"), EPIPE);
  close(ends[1]);
  signal(SIGPIPE, old);

  int read_only = open("/dev/null", O_RDONLY);
  EXPECT_EQ(WriteAll(read_only, "read-only"), EBADF);
  close(read_only);

  int full = open("/dev/full", O_WRONLY);
  if (full >= 0) {
    EXPECT_EQ(WriteAll(full, "no room"), ENOSPC);
    close(full);
  }
  EXPECT_EQ(WriteAll(-1, ""), 0) << "nothing to write is no write";
}
#endif

#ifdef _WIN32
// A pipe set to PIPE_NOWAIT takes nothing while it is full: the writer
// waits for the reader instead of taking that for a full disk.
TEST(WriteAllTest, WaitsForALateReaderOfAPipeThatDoesNotWait) {
  HANDLE read_end, write_end;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 4096));
  DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
  if (!SetNamedPipeHandleState(write_end, &mode, nullptr, nullptr)) {
    CloseHandle(read_end);
    CloseHandle(write_end);
    GTEST_SKIP() << "this system keeps its pipes waiting";
  }
  const std::string bytes = ManyBytes();
  std::string read;
  std::thread reader([&] {
    std::this_thread::sleep_for(milliseconds(200));
    char buffer[4096];
    DWORD n;
    while (ReadFile(read_end, buffer, sizeof buffer, &n, nullptr) && n > 0) read.append(buffer, n);
  });
  EXPECT_EQ(WriteAll(reinterpret_cast<Descriptor>(write_end), bytes), 0);
  CloseHandle(write_end);
  reader.join();
  CloseHandle(read_end);
  EXPECT_TRUE(read == bytes);
}

TEST(WriteAllTest, ReturnsTheReasonOfTheWriteThatFailed) {
  HANDLE read_only = CreateFileA("NUL", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(read_only, INVALID_HANDLE_VALUE);
  EXPECT_EQ(WriteAll(reinterpret_cast<Descriptor>(read_only), "read-only"),
            static_cast<int>(ERROR_ACCESS_DENIED));
  CloseHandle(read_only);
}
#endif

}  // namespace
}  // namespace strforge
