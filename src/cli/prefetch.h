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
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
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
        slots_(window), done_(window, false), makers_(window, 0), spent_(threads) {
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
    std::unique_lock<std::mutex> lock(mutex_);
    std::unique_ptr<Result> result;
    if (index >= next_ || stopping_) {
      next_ = std::max(next_, index + 1);  // no worker got this far: it is the consumer's
    } else {
      const size_t slot = index % window_;
      ++consumer_waiting_;
      result_ready_.wait(lock, [&] { return done_[slot] || stopping_; });
      --consumer_waiting_;
      result = std::move(slots_[slot]);
      done_[slot] = false;
      maker_ = makers_[slot];
    }
    if (stopping_) {
      // A worker ran short: whatever it and the others hold is freed.
      lock.unlock();
      result.reset();
      Stop();
      return nullptr;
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

  // Hands back the result last taken, once the consumer is done with it,
  // for the worker that made it to free: memory freed on another thread
  // than the one that had it makes each wait for the other's lock in the
  // allocator. One that Take did not give is freed here.
  void Recycle(std::unique_ptr<Result> used) {
    if (!used || spent_.empty()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stopping_ && maker_ < spent_.size()) spent_[maker_].push_back(std::move(used));
    maker_ = kNoMaker;
  }

  // Stops the work done early for good and frees every result it holds;
  // the consumer does the rest. True where there was such work to stop:
  // what it held may be what the consumer ran short of.
  bool Stop() {
    std::vector<std::thread> threads;
    std::vector<std::unique_ptr<Result>> held;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopped_) return false;
      stopped_ = stopping_ = true;
      threads.swap(threads_);
    }
    work_ready_.notify_all();
    for (std::thread& thread : threads) thread.join();
    std::lock_guard<std::mutex> lock(mutex_);
    held.swap(slots_);
    for (std::vector<std::unique_ptr<Result>>& spent : spent_) {
      held.insert(held.end(), std::make_move_iterator(spent.begin()),
                  std::make_move_iterator(spent.end()));
      spent.clear();
    }
    std::fill(done_.begin(), done_.end(), false);
    slots_.resize(window_);
    return !threads.empty();
  }

 private:
  void Work(size_t worker) {
    // Swapped with the list of what it made, used and to be freed: the
    // lists keep their room, which the consumer would otherwise allocate
    // again and this thread free.
    std::vector<std::unique_ptr<Result>> spent;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      ++idle_workers_;
      work_ready_.wait(lock, [&] {
        return stopping_ || (next_ < count_ && next_ < taken_ + window_);
      });
      --idle_workers_;
      if (stopping_) return;
      const size_t index = next_++;
      spent.swap(spent_[worker]);
      lock.unlock();
      spent.clear();
      std::unique_ptr<Result> result;
      bool short_of_resources = false;
      try {
        result = prepare_(index);
      } catch (const OutOfResources&) {
        short_of_resources = true;
      } catch (const std::bad_alloc&) {
        short_of_resources = true;
      } catch (...) {
        result.reset();
      }
      lock.lock();
      if (short_of_resources) {
        // No worker starts anything more; the consumer frees the rest.
        stopping_ = true;
        work_ready_.notify_all();
        result_ready_.notify_all();
        return;
      }
      slots_[index % window_] = std::move(result);
      makers_[index % window_] = worker;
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
  bool stopping_ = false;  // no worker starts anything more
  bool stopped_ = false;   // and every one has ended
  size_t idle_workers_ = 0;
  size_t consumer_waiting_ = 0;
  // Results by index modulo the window: an index is started only once the
  // one a window before it was taken.
  std::vector<std::unique_ptr<Result>> slots_;
  std::vector<bool> done_;
  std::vector<size_t> makers_;  // by slot, the worker that made its result
  static constexpr size_t kNoMaker = static_cast<size_t>(-1);
  size_t maker_ = kNoMaker;  // of the result last taken
  // By worker, the results it made that were taken and used, to be freed.
  std::vector<std::vector<std::unique_ptr<Result>>> spent_;
  std::vector<std::thread> threads_;
};

}  // namespace strforge
