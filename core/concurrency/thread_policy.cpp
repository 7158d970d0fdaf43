/*
 * Turns a file's size into a number of threads, rising in steps with the size up to a cap drawn
 * from the processors.
 */
#include "core/concurrency/thread_policy.h"

#include <algorithm>
#include <thread>

namespace pel::concurrency {

std::size_t threadCount() {
  constexpr std::size_t kMostThreads = 8;
  // An unknown processor count comes as 0, and 0 - 1 would wrap round.
  const std::size_t processors = std::max(1U, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(processors - 1, 1, kMostThreads);
}

std::size_t threadsFor(std::uintmax_t bytes) {
  if (bytes < kParallelFromBytes) return 1;
  const std::uintmax_t wanted = 2 + (bytes - kParallelFromBytes) / kBytesPerThread;
  return static_cast<std::size_t>(std::min<std::uintmax_t>(wanted, threadCount()));
}

}  // namespace pel::concurrency
