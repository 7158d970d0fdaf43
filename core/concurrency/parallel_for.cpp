/*
 * Shares items out through one atomic counter: the helpers and the calling thread run the same
 * serve loop, each claiming the next number until none is left or a failure sets the stop flag.
 */
#include "core/concurrency/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <vector>

#include "core/concurrency/worker_threads.h"

namespace pel::concurrency {

void parallelFor(std::size_t count, std::size_t threads, const std::function<void(std::size_t item)>& work) {
  if (count < 2 || threads < 2) {
    for (std::size_t item = 0; item < count; ++item) work(item);
    return;
  }
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stopped{false};
  std::mutex failureMutex;
  std::size_t failedItem = count;
  std::exception_ptr failure;
  const auto fail = [&](std::size_t item, std::exception_ptr error) {
    stopped.store(true);
    const std::lock_guard lock(failureMutex);
    // failedItem starts at count, so the first failure is always kept; a lower item failing later
    // replaces it.
    if (item < failedItem) {
      failedItem = item;
      failure = std::move(error);
    }
  };
  const auto serve = [&] {
    while (!stopped.load()) {
      const std::size_t item = next.fetch_add(1);
      if (item >= count) return;
      try {
        work(item);
      } catch (...) {
        fail(item, std::current_exception());
      }
    }
  };
  {
    // This block's end joins the helpers, so failure can be read without the lock afterwards.
    WorkerThreads helpers;
    try {
      for (std::size_t i = 1; i < std::min(threads, count); ++i) helpers.start(serve);
    } catch (...) {
      // No item has been taken from here yet: the failure comes before any of them.
      fail(0, std::current_exception());
    }
    serve();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace pel::concurrency
