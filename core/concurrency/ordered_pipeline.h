#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <vector>

#include "core/concurrency/worker_threads.h"

namespace pel::concurrency {

// A stream of items made into results on `threads` threads and taken in the order of the
// items, on the calling thread:
//
//   bool next(Item& item)          fills the next item; false when there is none. One call
//                                  at a time, in order, on any of the threads.
//   void make(Item& item, Result& result)   makes an item's result, on any of the threads.
//   void take(Result& result)      on the calling thread, in the order of the items.
//
// At most `window` items are under way, from the oldest not yet taken on, so that memory
// holds `window` items and results whatever the stream's length. Their objects are used again:
// next() and make() get one that held an earlier item or result (or a new one) and must set
// all of it. With one thread no thread is started: each item is made and taken in turn here.
//
// The first exception any of the three throws, or a thread the system refuses to start,
// stops the stream: nothing more is begun, the threads are joined, and it is thrown here.
template <class Item, class Result, class Next, class Make, class Take>
void orderedPipeline(std::size_t threads, std::size_t window, Next&& next, Make&& make, Take&& take) {
  if (threads < 2) {
    Item item{};
    Result result{};
    while (next(item)) {
      make(item, result);
      take(result);
    }
    return;
  }
  if (window < threads) window = threads;
  struct Slot {
    Item item{};
    Result result{};
    bool made = false;
  };
  std::vector<Slot> slots(window);
  std::mutex mutex;
  // Workers wait for their turn at next() and for room in the window; the caller waits for
  // the result it takes next. Each is woken one at a time where one can go on, so that a
  // change does not wake every thread to find nothing to do.
  std::condition_variable workersWait;
  std::condition_variable callerWaits;
  std::size_t begun = 0;  // items filled by next()
  std::size_t taken = 0;  // results taken
  bool nexting = false;   // a thread is in next()
  bool ended = false;     // next() gave no more
  bool stopped = false;
  std::exception_ptr failure;
  const auto wakeAll = [&] {
    workersWait.notify_all();
    callerWaits.notify_one();
  };
  const auto fail = [&](std::exception_ptr error) {
    {
      const std::lock_guard lock(mutex);
      if (!failure) failure = std::move(error);
      stopped = true;
      nexting = false;
    }
    wakeAll();
  };
  const auto serve = [&] {
    std::unique_lock lock(mutex);
    while (true) {
      workersWait.wait(lock, [&] { return stopped || ended || (!nexting && begun < taken + window); });
      if (stopped || ended) return;
      Slot& slot = slots[begun % window];
      nexting = true;
      lock.unlock();
      bool more = false;
      try {
        more = next(slot.item);
      } catch (...) {
        fail(std::current_exception());
        return;
      }
      lock.lock();
      nexting = false;
      if (!more) {
        ended = true;
        lock.unlock();
        wakeAll();
        return;
      }
      ++begun;
      lock.unlock();
      workersWait.notify_one();
      try {
        make(slot.item, slot.result);
      } catch (...) {
        fail(std::current_exception());
        return;
      }
      lock.lock();
      slot.made = true;
      callerWaits.notify_one();
    }
  };
  WorkerThreads workers;
  try {
    for (std::size_t i = 0; i < threads; ++i) workers.start(serve);
  } catch (...) {
    fail(std::current_exception());
  }
  for (std::size_t number = 0;; ++number) {
    Slot& slot = slots[number % window];
    {
      std::unique_lock lock(mutex);
      callerWaits.wait(lock, [&] { return stopped || slot.made || (ended && number == begun); });
      if (stopped || !slot.made) break;
    }
    try {
      take(slot.result);
    } catch (...) {
      fail(std::current_exception());
      break;
    }
    {
      const std::lock_guard lock(mutex);
      slot.made = false;
      taken = number + 1;
    }
    workersWait.notify_one();
  }
  workers.joinAll();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace pel::concurrency
