// Work done early, on other threads, for the one who needs it. Worker
// threads run prepare(k) for k = 0, 1, ... in order, at most `window`
// results before the one the consumer takes next; the consumer takes the
// results in ascending order. A result that no worker has started when it
// is asked for is not waited for: the consumer does that piece itself, and
// no worker ever starts it.
#pragma once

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
        slots_(window), done_(window, false) {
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
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    work_ready_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  Prefetch(const Prefetch&) = delete;
  Prefetch& operator=(const Prefetch&) = delete;

  // The result for `index`, or null when its preparation failed or was
  // never started. Indexes are asked for in ascending order, each once.
  std::unique_ptr<Result> Take(size_t index) {
    std::unique_lock<std::mutex> lock(mutex_);
    std::unique_ptr<Result> result;
    if (index >= next_) {
      next_ = index + 1;  // no worker got this far: it is the consumer's
    } else {
      const size_t slot = index % window_;
      ++consumer_waiting_;
      result_ready_.wait(lock, [&] { return done_[slot]; });
      --consumer_waiting_;
      result = std::move(slots_[slot]);
      done_[slot] = false;
    }
    taken_ = index + 1;
    // Idle workers are woken once half the window is free, not for every
    // result taken: a wake-up costs the consumer more than a conversion's
    // share of the work.
    const bool wake = idle_workers_ > 0 && next_ < count_ &&
                      taken_ + window_ - next_ >= (window_ + 1) / 2;
    lock.unlock();
    if (wake) work_ready_.notify_all();
    return result;
  }

  // Hands back a result the consumer is done with, for a worker to free:
  // memory goes back fastest to the thread that took it.
  void Recycle(std::unique_ptr<Result> used) {
    if (!used || threads_.empty()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    spent_.push_back(std::move(used));
  }

 private:
  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      ++idle_workers_;
      work_ready_.wait(lock, [&] {
        return stopping_ || (next_ < count_ && next_ < taken_ + window_);
      });
      --idle_workers_;
      if (stopping_) return;
      const size_t index = next_++;
      std::vector<std::unique_ptr<Result>> spent;
      spent.swap(spent_);
      lock.unlock();
      spent.clear();
      std::unique_ptr<Result> result;
      try {
        result = prepare_(index);
      } catch (...) {
        result.reset();
      }
      lock.lock();
      slots_[index % window_] = std::move(result);
      done_[index % window_] = true;
      if (consumer_waiting_ > 0) result_ready_.notify_all();
    }
  }

  const size_t count_;
  const size_t window_;
  const Prepare prepare_;

  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable result_ready_;
  size_t next_ = 0;   // the next index to start
  size_t taken_ = 0;  // every index below it is the consumer's now
  bool stopping_ = false;
  size_t idle_workers_ = 0;
  size_t consumer_waiting_ = 0;
  // Results by index modulo the window: an index is started only once the
  // one a window before it was taken.
  std::vector<std::unique_ptr<Result>> slots_;
  std::vector<bool> done_;
  std::vector<std::unique_ptr<Result>> spent_;  // taken, used, to be freed
  std::vector<std::thread> threads_;
};

}  // namespace strforge
