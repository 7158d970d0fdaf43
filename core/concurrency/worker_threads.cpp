/*
 * Starts threads and joins them, turning a refused start into a RuntimeError and counting the
 * starts that succeed. The count and the limit on starts are atomics of the whole process, shared
 * by every WorkerThreads object.
 */
#include "core/concurrency/worker_threads.h"

#include <atomic>
#include <cerrno>
#include <system_error>

#include "core/concurrency/testing_seam.h"
#include "core/errors/runtime_error.h"

namespace pel::concurrency {
namespace {

std::atomic<std::size_t> started{0};
std::atomic<long> startsLeft{-1};

// Whether the next start may go ahead under a test's limit.
bool mayStart() {
  long left = startsLeft.load();
  while (left >= 0) {
    if (left == 0) return false;
    // A failed exchange reloads `left`, so two threads starting at once cannot both spend the same
    // permitted start.
    if (startsLeft.compare_exchange_weak(left, left - 1)) return true;
  }
  return true;
}

}  // namespace

WorkerThreads::~WorkerThreads() { joinAll(); }

void WorkerThreads::start(std::function<void()> work) {
  try {
    if (!mayStart()) throw std::system_error(EAGAIN, std::generic_category());
    threads_.emplace_back(std::move(work));
  } catch (const std::system_error& refused) {
    throwSystemError(refused.code().value(), "cannot start a thread");
  }
  started.fetch_add(1);
}

void WorkerThreads::joinAll() {
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  // Emptied so that a later call, such as the destructor's, finds nothing left to join.
  threads_.clear();
}

std::size_t threadsStarted() { return started.load(); }

void failThreadStartsAfter(long allowed) { startsLeft.store(allowed); }

}  // namespace pel::concurrency
