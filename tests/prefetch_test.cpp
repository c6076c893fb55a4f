// Work done ahead on other threads: every result reaches the consumer in
// order or not at all, none is made twice, none runs further ahead than the
// window, and stopping midway neither hangs nor leaks.
#include "cli/prefetch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace strforge {
namespace {

struct Piece {
  size_t index;
};

// Counts what the workers were asked for, and how far ahead they ran.
struct Log {
  std::vector<std::atomic<int>> made;
  std::atomic<size_t> taken{0};
  std::atomic<size_t> furthest_ahead{0};

  explicit Log(size_t count) : made(count) {}

  std::unique_ptr<Piece> Make(size_t index) {
    made[index]++;
    const size_t ahead = index - taken.load();
    size_t seen = furthest_ahead.load();
    while (ahead > seen && !furthest_ahead.compare_exchange_weak(seen, ahead)) {
    }
    return std::make_unique<Piece>(Piece{index});
  }
};

TEST(PrefetchTest, EveryResultComesOnceInOrderOrIsTheConsumers) {
  for (size_t threads : {0, 1, 2, 5}) {
    SCOPED_TRACE(threads);
    const size_t count = 500, window = 4;
    Log log(count);
    size_t from_workers = 0;
    {
      Prefetch<Piece> ahead(count, threads, window, [&](size_t k) { return log.Make(k); });
      for (size_t k = 0; k < count; ++k) {
        std::unique_ptr<Piece> piece = ahead.Take(k);
        log.taken = k + 1;
        if (piece) {
          EXPECT_EQ(piece->index, k);
          ++from_workers;
        } else {
          // Not started by a worker when asked for: none may start it later.
          EXPECT_EQ(log.made[k].load(), 0);
        }
        ahead.Recycle(std::move(piece));
      }
    }
    for (size_t k = 0; k < count; ++k) EXPECT_LE(log.made[k].load(), 1) << k;
    EXPECT_LE(log.furthest_ahead.load(), window);
    if (threads == 0) {
      EXPECT_EQ(from_workers, 0u);
    }
  }
}

TEST(PrefetchTest, AConsumerWaitingForAWorkerPreparesLaterResultsItself) {
  // One worker is held up on the first result: the consumer, waiting for
  // it, makes later ones meanwhile, which come back to it in order.
  const size_t count = 40, window = 8;
  std::atomic<int> made_by_consumer{0};
  std::vector<std::atomic<int>> made(count);
  const std::thread::id consumer = std::this_thread::get_id();
  Prefetch<Piece> ahead(count, 1, window, [&](size_t k) {
    ++made[k];
    if (std::this_thread::get_id() == consumer) {
      ++made_by_consumer;
    } else if (k == 0) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (made_by_consumer == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    return std::make_unique<Piece>(Piece{k});
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (made[0] == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();  // the worker has the first
  }
  for (size_t k = 0; k < count; ++k) {
    std::unique_ptr<Piece> piece = ahead.Take(k);
    if (k == 0) {
      ASSERT_NE(piece, nullptr);
    }
    if (piece) {
      EXPECT_EQ(piece->index, k);
    }
    ahead.Recycle(std::move(piece));
  }
  EXPECT_GT(made_by_consumer.load(), 0);
  for (size_t k = 0; k < count; ++k) EXPECT_LE(made[k].load(), 1) << k;
}

TEST(PrefetchTest, AFailedPreparationIsNoResult) {
  Prefetch<Piece> ahead(50, 2, 8, [](size_t k) -> std::unique_ptr<Piece> {
    if (k % 3 == 0) throw std::runtime_error("cannot");
    if (k % 3 == 1) return nullptr;
    return std::make_unique<Piece>(Piece{k});
  });
  for (size_t k = 0; k < 50; ++k) {
    std::unique_ptr<Piece> piece = ahead.Take(k);
    if (k % 3 != 2) {
      EXPECT_EQ(piece, nullptr) << k;
    } else if (piece) {
      EXPECT_EQ(piece->index, k);
    }
  }
}

TEST(PrefetchTest, StopsMidwayWithoutWaitingForTheRest) {
  // The consumer gives up after a few results, as a batch does on its
  // first failure: the workers stop within the window and are joined.
  const size_t count = 100000;
  Log log(count);
  {
    Prefetch<Piece> ahead(count, 3, 8, [&](size_t k) { return log.Make(k); });
    for (size_t k = 0; k < 5; ++k) ahead.Recycle(ahead.Take(k));
  }
  size_t made = 0;
  for (const auto& m : log.made) made += static_cast<size_t>(m.load());
  EXPECT_LE(made, 5u + 8u);
}

TEST(PrefetchTest, NothingToDoStartsNothingAndStops) {
  // Workers given the time find nothing past the last index to prepare,
  // wait, and are joined on the way out.
  for (size_t count : {0, 1}) {
    Log log(count + 1);
    {
      Prefetch<Piece> ahead(count, 2, 8, [&](size_t k) { return log.Make(k); });
      if (count == 1) ahead.Take(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(log.made[count].load(), 0) << count;
  }
}

TEST(PrefetchTest, APreparationShortOfResourcesStopsTheWorkDoneEarly) {
  // Every worker runs ahead until one finds no descriptor or memory left:
  // from then on no worker starts anything, and the consumer gets nothing
  // more from them.
  for (bool memory : {false, true}) {
    SCOPED_TRACE(memory ? "bad_alloc" : "OutOfResources");
    const size_t count = 200, short_at = 20;
    Log log(count);
    std::atomic<bool> ran_short{false};
    Prefetch<Piece> prefetch(count, 3, count, [&](size_t k) -> std::unique_ptr<Piece> {
      if (k == short_at) {
        ran_short = true;
        if (memory) throw std::bad_alloc();
        throw OutOfResources();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return log.Make(k);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ran_short && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(ran_short);
    for (size_t k = 0; k < count; ++k) {
      std::unique_ptr<Piece> piece = prefetch.Take(k);
      if (k >= short_at) {
        EXPECT_EQ(piece, nullptr) << k;
      }
    }
    // Only what the other workers had begun meanwhile was made.
    for (size_t k = short_at + 10; k < count; ++k) EXPECT_EQ(log.made[k].load(), 0) << k;
    EXPECT_FALSE(prefetch.Stop()) << "stopped already";
  }
}

TEST(PrefetchTest, AConsumerAsleepOnAResultThatRunsShortIsWoken) {
  // The worker on the result the consumer waits for finds no memory left,
  // long after the consumer went to sleep: it gets nothing, and the rest
  // is its own.
  std::atomic<bool> started{false};
  Prefetch<Piece> prefetch(20, 1, 4, [&](size_t k) -> std::unique_ptr<Piece> {
    if (k == 0) {
      started = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      throw std::bad_alloc();
    }
    return std::make_unique<Piece>(Piece{k});
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!started && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_TRUE(started);
  EXPECT_EQ(prefetch.Take(0), nullptr);
  for (size_t k = 1; k < 20; ++k) EXPECT_EQ(prefetch.Take(k), nullptr) << k;
}

TEST(PrefetchTest, StopFreesWhatIsHeldAndSaysWhetherThereWasAny) {
  struct Held {
    explicit Held(std::atomic<int>& count) : alive(count) { ++alive; }
    ~Held() { --alive; }
    std::atomic<int>& alive;
  };
  std::atomic<int> alive{0};
  Prefetch<Held> prefetch(100, 2, 8, [&](size_t) { return std::make_unique<Held>(alive); });
  prefetch.Recycle(prefetch.Take(0));
  // Results are held when it stops.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (alive < 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_TRUE(prefetch.Stop());
  EXPECT_EQ(alive.load(), 0);
  EXPECT_EQ(prefetch.Take(1), nullptr);
  EXPECT_FALSE(prefetch.Stop());
  Prefetch<Held> none(100, 0, 8, [&](size_t) { return std::make_unique<Held>(alive); });
  EXPECT_FALSE(none.Stop());
}

TEST(PrefetchTest, AResultUsedIsFreedByTheThreadThatMadeIt) {
  // Memory given back on another thread than the one that allocated it
  // makes the two wait for each other in the allocator.
  struct Made {
    Made(std::atomic<int>& stray_count, std::atomic<bool>& counting)
        : strays(stray_count), counted(counting) {}
    ~Made() {
      if (counted && std::this_thread::get_id() != maker) ++strays;
    }
    std::atomic<int>& strays;
    std::atomic<bool>& counted;
    const std::thread::id maker = std::this_thread::get_id();
  };
  for (size_t threads : {1, 3}) {
    SCOPED_TRACE(threads);
    std::atomic<int> strays{0};
    std::atomic<bool> counted{true};
    size_t from_workers = 0;
    {
      const size_t count = 400;
      std::atomic<int> started{0};
      Prefetch<Made> prefetch(count, threads, 8, [&](size_t) {
        ++started;
        return std::make_unique<Made>(strays, counted);
      });
      const auto start = std::chrono::steady_clock::now();
      while (started == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        std::this_thread::yield();  // the first result is a worker's
      }
      for (size_t k = 0; k < count; ++k) {
        std::unique_ptr<Made> made = prefetch.Take(k);
        if (!made) {
          made = std::make_unique<Made>(strays, counted);  // the consumer's own
        } else {
          ++from_workers;
        }
        prefetch.Recycle(std::move(made));
        std::this_thread::sleep_for(std::chrono::microseconds(50));  // the workers keep ahead
      }
      // What is left at the end, Stop frees here, on the consumer.
      counted = false;
      prefetch.Stop();
    }
    EXPECT_GT(from_workers, 0u);
    EXPECT_EQ(strays.load(), 0);
  }
}

}  // namespace
}  // namespace strforge
