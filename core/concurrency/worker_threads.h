#pragma once

#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace pel::concurrency {

// The threads of one piece of parallel work, all joined before it returns. Every thread of
// the programs is started here, so that the count the tests read (testing_seam.h) is the
// whole count.
class WorkerThreads {
 public:
  WorkerThreads() = default;
  ~WorkerThreads();
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  // Starts `work` on a thread of its own. A thread the system refuses is a RuntimeError here,
  // in the calling thread, with the system's reason; the threads already started go on.
  void start(std::function<void()> work);
  // Waits for every thread started.
  void joinAll();

 private:
  std::vector<std::thread> threads_;
};

}  // namespace pel::concurrency
