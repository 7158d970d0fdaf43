#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>

namespace pel::agenda {

// How many threads a long agenda spreads its work over: a few, fewer on a machine of few
// processors, as the writing and the reading keep one busy.
inline std::size_t agendaWorkerThreads() {
  const std::size_t processors = std::max(1U, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(processors - 1, 1, 4);
}

// How many threads read a large file in parts at once: more than the other work takes, as
// reading and judging every record is most of a long agenda's time.
inline std::size_t agendaReaderThreads() {
  const std::size_t processors = std::max(1U, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(processors - 1, 1, 8);
}

}  // namespace pel::agenda
