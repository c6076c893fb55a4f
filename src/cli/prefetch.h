// Work done early, on other threads, for the one who needs it. Worker
// threads run prepare(k) for k = 0, 1, ... in order, at most `window`
// results before the one the consumer takes next; the consumer takes the
// results in ascending order. A result that no worker has started when it
// is asked for is not waited for: the consumer does that piece itself, and
// no worker ever starts it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "fsutil/interruption.h"

namespace strforge {

// How many workers are worth starting beside the thread that consumes
// (bench/README.md has the figures).
size_t PrefetchThreads();

template <typename Result>
class Prefetch {
 public:
  // prepare(index) runs on a worker; it may throw, which counts as no
  // result.
  using Prepare = std::function<std::unique_ptr<Result>(size_t index)>;

  Prefetch(size_t count, size_t threads, size_t window, Prepare prepare)
      : count_(count), window_(window), prepare_(std::move(prepare)),
        slots_(window) {
    if (window_ == 0) return;
    UninterruptedThreadsStart quiet;  // an interruption is for the thread that saves
    for (size_t w = 0; w < threads; ++w) {
      try {
        threads_.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        break;  // fewer workers, or none: the consumer does the rest
      }
    }
  }

  ~Prefetch() {
    stopping_.store(true);
    {
      std::lock_guard<std::mutex> lock(mutex_);
    }
    work_ready_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  Prefetch(const Prefetch&) = delete;
  Prefetch& operator=(const Prefetch&) = delete;

  // The result for `index`, or null when its preparation failed or was
  // never started. Indexes are asked for in ascending order, each once.
  std::unique_ptr<Result> Take(size_t index) {
    std::unique_ptr<Result> result;
    size_t next = next_.load();
    bool mine = false;
    while (next <= index) {
      // No worker got this far: it is the consumer's.
      if (next_.compare_exchange_weak(next, index + 1)) {
        mine = true;
        break;
      }
    }
    if (!mine) {
      Slot& slot = slots_[index % window_];
      // A result about to come is waited for awake: sleeping and being
      // woken costs more than most preparations take.
      if (!SpinUntil([&] { return slot.done.load(); })) {
        std::unique_lock<std::mutex> lock(mutex_);
        consumer_waiting_.store(true);
        result_ready_.wait(lock, [&] { return slot.done.load(); });
        consumer_waiting_.store(false);
      }
      result = std::move(slot.result);
      slot.done.store(false);
    }
    taken_.store(index + 1);
    // Sleeping workers are woken once half the window is free, not for
    // every result taken, so that one wake-up serves several results.
    if (idle_workers_.load() > 0) {
      const size_t started = next_.load();
      if (started < count_ && index + 1 + window_ - started >= (window_ + 1) / 2) {
        { std::lock_guard<std::mutex> lock(mutex_); }
        work_ready_.notify_all();
      }
    }
    return result;
  }

  // Hands back a result the consumer is done with, for a worker to free:
  // memory goes back fastest to the thread that took it.
  void Recycle(std::unique_ptr<Result> used) {
    if (!used || threads_.empty()) return;
    std::lock_guard<std::mutex> lock(spent_mutex_);
    spent_.push_back(std::move(used));
  }

 private:
  struct Slot {
    std::atomic<bool> done{false};
    std::unique_ptr<Result> result;
  };

  // Spins for at most a few tens of microseconds until `ready` holds.
  template <typename Ready>
  static bool SpinUntil(Ready ready) {
    constexpr auto kSpin = std::chrono::microseconds(50);
    std::chrono::steady_clock::time_point until{};
    for (unsigned round = 0;; ++round) {
      if (ready()) return true;
      if (round % 64 == 0) {
        const auto now = std::chrono::steady_clock::now();
        if (round == 0) {
          until = now + kSpin;
        } else if (now > until) {
          return false;
        }
      }
    }
  }

  bool HasRoom(size_t next) const { return next < taken_.load() + window_; }

  void Work() {
    for (;;) {
      size_t index = next_.load();
      if (stopping_.load() || index >= count_) return;
      if (!HasRoom(index)) {
        if (!SpinUntil([&] { return stopping_.load() || HasRoom(next_.load()); })) {
          std::unique_lock<std::mutex> lock(mutex_);
          idle_workers_.fetch_add(1);
          work_ready_.wait(lock, [&] {
            const size_t next = next_.load();
            return stopping_.load() || next >= count_ || HasRoom(next);
          });
          idle_workers_.fetch_sub(1);
        }
        continue;
      }
      if (!next_.compare_exchange_weak(index, index + 1)) continue;
      FreeSpent();
      std::unique_ptr<Result> result;
      try {
        result = prepare_(index);
      } catch (...) {
        result.reset();
      }
      Slot& slot = slots_[index % window_];
      slot.result = std::move(result);
      slot.done.store(true);
      if (consumer_waiting_.load()) {
        { std::lock_guard<std::mutex> lock(mutex_); }
        result_ready_.notify_all();
      }
    }
  }

  void FreeSpent() {
    std::vector<std::unique_ptr<Result>> spent;
    {
      std::lock_guard<std::mutex> lock(spent_mutex_);
      spent.swap(spent_);
    }
  }

  const size_t count_;
  const size_t window_;
  const Prepare prepare_;

  // Who does which index is settled on next_ alone; the mutex and its
  // conditions serve only a side that waits asleep. Every access is
  // sequentially consistent: a side that goes to sleep says so before it
  // looks once more, the other looks for a sleeper after its change.
  std::atomic<size_t> next_{0};   // the next index to start
  std::atomic<size_t> taken_{0};  // every index below it is the consumer's now
  std::atomic<bool> stopping_{false};
  std::atomic<size_t> idle_workers_{0};
  std::atomic<bool> consumer_waiting_{false};
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable result_ready_;
  // Results by index modulo the window: an index is started only once the
  // one a window before it was taken.
  std::vector<Slot> slots_;
  std::mutex spent_mutex_;
  std::vector<std::unique_ptr<Result>> spent_;  // taken, used, to be freed
  std::vector<std::thread> threads_;
};

}  // namespace strforge
