#include "core/concurrency/background_task.h"

#include <utility>

#include "core/errors/runtime_error.h"

namespace pel::concurrency {

BackgroundTask::BackgroundTask(std::function<void()> work) {
  auto run = [this, work = std::move(work)] {
    try {
      work();
    } catch (...) {
      failure_ = std::current_exception();
    }
  };
  try {
    thread_.start(run);
  } catch (const RuntimeError&) {
    run();  // no thread to be had: the work is done here instead
  }
}

BackgroundTask::~BackgroundTask() { thread_.joinAll(); }

void BackgroundTask::wait() {
  thread_.joinAll();
  if (waited_) return;
  waited_ = true;
  if (failure_) std::rethrow_exception(failure_);
}

}  // namespace pel::concurrency
