#pragma once

#include <exception>
#include <functional>

#include "core/concurrency/worker_threads.h"

namespace pel::concurrency {

// One piece of work that goes on while the caller does something else (a backup's flush to
// disk while the user is asked the first question, say), on a thread of its own started through
// WorkerThreads. Where the system refuses the thread, the work is done at once, before the
// constructor returns: the caller only waits longer. wait() hands on the work's exception.
class BackgroundTask {
 public:
  explicit BackgroundTask(std::function<void()> work);
  ~BackgroundTask();  // waits for the work, its failure untold
  BackgroundTask(const BackgroundTask&) = delete;
  BackgroundTask& operator=(const BackgroundTask&) = delete;

  // Waits for the work and raises what it raised; once.
  void wait();

 private:
  WorkerThreads thread_;
  std::exception_ptr failure_;
  bool waited_ = false;
};

}  // namespace pel::concurrency
