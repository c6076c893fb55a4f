// A consumer that prepares a later file itself, while it waits for a
// worker, does so with the interruptions held: such a file may take its
// name early, and the handler must not run between its naming and its
// listing.
#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "cli/prefetch.h"

namespace strforge {
namespace {

bool InterruptionsBlockedHere() {
  sigset_t now;
  pthread_sigmask(SIG_BLOCK, nullptr, &now);
  return sigismember(&now, SIGINT) == 1 && sigismember(&now, SIGTERM) == 1 &&
         sigismember(&now, SIGHUP) == 1;
}

TEST(PrefetchPosixTest, TheConsumerPreparesWithInterruptionsHeld) {
  ASSERT_FALSE(InterruptionsBlockedHere());
  const std::thread::id consumer = std::this_thread::get_id();
  std::atomic<int> on_consumer{0}, unheld{0};
  std::atomic<bool> first_started{false};
  {
    Prefetch<int> prefetch(30, 1, 8, [&](size_t k) {
      if (std::this_thread::get_id() == consumer) {
        ++on_consumer;
        if (!InterruptionsBlockedHere()) ++unheld;
      } else if (k == 0) {
        first_started = true;
        // Held up until the consumer has made one of its own.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (on_consumer == 0 && std::chrono::steady_clock::now() < until) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }
      return std::make_unique<int>(static_cast<int>(k));
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!first_started && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    for (size_t k = 0; k < 30; ++k) prefetch.Recycle(prefetch.Take(k));
  }
  EXPECT_GT(on_consumer.load(), 0);
  EXPECT_EQ(unheld.load(), 0);
  EXPECT_FALSE(InterruptionsBlockedHere()) << "given back after";
}

}  // namespace
}  // namespace strforge
