// Work done early, on other threads, for the one who needs it. Worker
// threads run prepare(k) for k = 0, 1, ... in order, at most `window`
// results before the one the consumer takes next; the consumer takes the
// results in ascending order. A result that no worker has started when it
// is asked for is not waited for: the consumer does that piece itself, and
// no worker ever starts it.
//
// Work done early must never cost the consumer what it needs: where a
// worker cannot start, or a preparation finds no descriptor or memory left
// (OutOfResources, std::bad_alloc), the work done early stops for good,
// every result held is freed, and the consumer does the rest itself; so
// does the consumer's own Stop().
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <chrono>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "fsutil/interruption.h"

namespace strforge {

// How many workers are worth starting beside the thread that consumes
// (bench/README.md has the figures).
size_t PrefetchThreads();

// Thrown by a preparation that found no descriptor or memory left.
struct OutOfResources {};

template <typename Result>
class Prefetch {
 public:
  // prepare(index) runs on a worker; it may throw, which counts as no
  // result.
  using Prepare = std::function<std::unique_ptr<Result>(size_t index)>;

  Prefetch(size_t count, size_t threads, size_t window, Prepare prepare)
      : count_(count), window_(window), prepare_(std::move(prepare)),
        consumer_helps_(threads <= kMostWorkersHelped), slots_(window), spent_(threads) {
    if (window_ == 0) return;
    UninterruptedThreadsStart quiet;  // an interruption is for the thread that saves
    for (size_t w = 0; w < threads; ++w) {
      try {
        threads_.emplace_back([this, w] { Work(w); });
      } catch (const std::system_error&) {
        // What a thread needs is short: no work is done early.
        Stop();
        break;
      } catch (const std::bad_alloc&) {
        Stop();
        break;
      }
    }
  }

  ~Prefetch() { Stop(); }

  Prefetch(const Prefetch&) = delete;
  Prefetch& operator=(const Prefetch&) = delete;

  // The result for `index`, or null when its preparation failed or was
  // never started. Indexes are asked for in ascending order, each once.
  std::unique_ptr<Result> Take(size_t index) {
    std::unique_ptr<Result> result;
    size_t next = next_.load();
    while (next <= index && !next_.compare_exchange_weak(next, index + 1)) {
    }
    if (stopping_.load()) return StopAndGiveNothing();
    if (next > index) {
      Slot& slot = slots_[index % window_];
      if (!WaitFor(index)) return StopAndGiveNothing();
      result = std::move(slot.result);
      maker_ = slot.maker;
    }
    // Otherwise no worker got this far: it is the consumer's.
    taken_.store(index + 1);
    // Idle workers are woken once half the window is free, not for every
    // result taken: a wake-up costs the consumer more than a conversion's
    // share of the work.
    const size_t next_now = next_.load();
    if (idle_workers_.load() > 0 && next_now < count_ &&
        index + 1 + window_ - next_now >= (window_ + 1) / 2) {
      Wake(room_made_);
    }
    return result;
  }

  // Hands back the result last taken, once the consumer is done with it,
  // for the worker that made it to free: memory freed on another thread
  // than the one that had it makes each wait for the other's lock in the
  // allocator. One that Take did not give is freed here.
  void Recycle(std::unique_ptr<Result> used) {
    if (!used || spent_.empty()) return;
    if (!stopping_.load() && maker_ < spent_.size()) {
      Spent& spent = spent_[maker_];
      std::lock_guard<std::mutex> lock(spent.mutex);
      spent.results.push_back(std::move(used));
    }
    maker_ = kNoMaker;
  }

  // Stops the work done early for good and frees every result it holds;
  // the consumer does the rest. True where there was such work to stop:
  // what it held may be what the consumer ran short of.
  bool Stop() {
    if (stopped_) return false;
    stopped_ = true;
    stopping_.store(true);
    WakeEveryone();
    std::vector<std::thread> threads;
    threads.swap(threads_);
    for (std::thread& thread : threads) thread.join();
    // Every worker has ended: what they held is the consumer's to free.
    for (Slot& slot : slots_) slot.result.reset();
    for (Spent& spent : spent_) spent.results.clear();
    return !threads.empty();
  }

 private:
  // A result's place in the window. `ready` holds Mark(index) once the
  // result for index is in it: the slot's earlier tenant, a window back,
  // has another mark, so the consumer cannot take one for the other.
  struct Slot {
    std::atomic<uint32_t> ready{0};
    std::unique_ptr<Result> result;
    size_t maker = 0;
  };
  struct Spent {
    std::mutex mutex;
    std::vector<std::unique_ptr<Result>> results;
  };

  static uint32_t Mark(size_t index) { return static_cast<uint32_t>(index + 1); }

  // Waits until the slot holds the result for `index`, or the work done
  // early stops (false). Meanwhile the consumer prepares a later result
  // itself where one is still to start: with few workers, it would
  // otherwise leave its CPU idle. With five, their results come faster
  // than it saves them, and a preparation of its own only holds up the
  // saves (bench/README.md has the figures). A result is often a few microseconds
  // away: the consumer looks again for a while before it sleeps, which
  // saves the two system calls of a sleep and its wake-up, each worth more
  // than that wait (bench/README.md has the figures).
  bool WaitFor(size_t index) {
    const Slot& slot = slots_[index % window_];
    const uint32_t mark = Mark(index);
    auto until = std::chrono::steady_clock::now() + kLookAgainFor;
    for (unsigned looks = 0;; ++looks) {
      if (slot.ready.load(std::memory_order_acquire) == mark) return true;
      if (stopping_.load()) return false;
      size_t ahead = 0;
      if (consumer_helps_ && ClaimAhead(&ahead)) {
        Make(ahead, kNoMaker);
        until = std::chrono::steady_clock::now() + kLookAgainFor;
      } else if (looks % 64 == 63 && std::chrono::steady_clock::now() >= until) {
        break;
      }
    }
    // Seen as waiting first, then a last look: the worker that finishes
    // the result meanwhile either is seen here or sees the consumer.
    std::unique_lock<std::mutex> lock(sleep_mutex_);
    consumer_waiting_.store(true);
    result_ready_.wait(lock, [&] { return slot.ready.load() == mark || stopping_.load(); });
    consumer_waiting_.store(false);
    return slot.ready.load() == mark;
  }

  // An index within the window that no one has started, for the consumer.
  bool ClaimAhead(size_t* index) {
    size_t next = next_.load();
    while (next < count_ && next < taken_.load() + window_) {
      if (next_.compare_exchange_weak(next, next + 1)) {
        *index = next;
        return true;
      }
    }
    return false;
  }

  // Prepares `index` and puts its result in its slot; false where the
  // preparation ran short of resources, which stops the work done early.
  // `maker` is the worker's number, or kNoMaker for the consumer, whose
  // results are freed where it is done with them.
  bool Make(size_t index, size_t maker) {
    std::unique_ptr<Result> result;
    {
      // The consumer takes interruptions: not while it prepares a later
      // file, which may take its name early.
      std::optional<InterruptionsHeld> held;
      if (maker == kNoMaker) held.emplace();
      try {
        result = prepare_(index);
      } catch (const OutOfResources&) {
        RunShort();
        return false;
      } catch (const std::bad_alloc&) {
        RunShort();
        return false;
      } catch (...) {
        result.reset();
      }
    }
    Slot& slot = slots_[index % window_];
    slot.result = std::move(result);
    slot.maker = maker;
    slot.ready.store(Mark(index));
    if (maker != kNoMaker && consumer_waiting_.load()) Wake(result_ready_);
    return true;
  }

  std::unique_ptr<Result> StopAndGiveNothing() {
    // A worker ran short: whatever it and the others hold is freed.
    Stop();
    return nullptr;
  }

  // Wakes whoever sleeps on `sleepers`: taking the lock first, the waker
  // cannot come between a sleeper's last look and its sleep.
  void Wake(std::condition_variable& sleepers) {
    { std::lock_guard<std::mutex> lock(sleep_mutex_); }
    sleepers.notify_all();
  }

  void WakeEveryone() {
    Wake(room_made_);
    Wake(result_ready_);
  }

  // The next index for a worker to start; false when there is none left
  // or the work stops.
  bool Claim(size_t* index) {
    for (;;) {
      size_t next = next_.load();
      for (;;) {
        if (stopping_.load() || next >= count_) return false;
        if (next >= taken_.load() + window_) break;
        if (next_.compare_exchange_weak(next, next + 1)) {
          *index = next;
          return true;
        }
      }
      // The window is full. Seen as idle first, then a last look: the
      // consumer that makes room meanwhile either is seen here or sees us.
      std::unique_lock<std::mutex> lock(sleep_mutex_);
      idle_workers_.fetch_add(1);
      room_made_.wait(lock, [&] {
        return stopping_.load() || next_.load() >= count_ ||
               next_.load() < taken_.load() + window_;
      });
      idle_workers_.fetch_sub(1);
    }
  }

  void Work(size_t worker) {
    size_t index = 0;
    // Swapped with the list of what it made, used and to be freed: the
    // lists keep their room, which the consumer would otherwise allocate
    // again and this thread free.
    std::vector<std::unique_ptr<Result>> spent;
    while (Claim(&index)) {
      {
        std::lock_guard<std::mutex> lock(spent_[worker].mutex);
        spent.swap(spent_[worker].results);
      }
      spent.clear();
      if (!Make(index, worker)) return;
    }
  }

  // No worker starts anything more; the consumer frees the rest.
  void RunShort() {
    stopping_.store(true);
    WakeEveryone();
  }

  static constexpr std::chrono::microseconds kLookAgainFor{50};
  static constexpr size_t kMostWorkersHelped = 4;

  const size_t count_;
  const size_t window_;
  const Prepare prepare_;
  const bool consumer_helps_;

  std::atomic<size_t> next_{0};   // the next index to start
  std::atomic<size_t> taken_{0};  // every index below it is the consumer's now
  std::atomic<bool> stopping_{false};  // no worker starts anything more
  bool stopped_ = false;               // and every one has ended (the consumer's)
  std::atomic<size_t> idle_workers_{0};
  std::atomic<bool> consumer_waiting_{false};
  // Where the workers sleep when the window is full, and the consumer
  // when the result it needs is not finished.
  std::mutex sleep_mutex_;
  std::condition_variable room_made_;
  std::condition_variable result_ready_;
  // Results by index modulo the window: an index is started only once the
  // one a window before it was taken.
  std::vector<Slot> slots_;
  static constexpr size_t kNoMaker = static_cast<size_t>(-1);
  size_t maker_ = kNoMaker;  // of the result last taken
  // By worker, the results it made that were taken and used, to be freed.
  std::vector<Spent> spent_;
  std::vector<std::thread> threads_;
};

}  // namespace strforge
