#pragma once

#include <cstddef>
#include <functional>

namespace pel::concurrency {

// Runs work(0) ... work(count - 1), each once, on `threads` threads at most, the calling
// thread among them; the items go to whichever thread is free, in no set order. With one
// thread or fewer than two items no thread is started: the items run here, in order.
//
// It returns once every item has run or was given up: after an item throws, no item not yet
// begun is begun, and the exception of the lowest such item is thrown here once the threads
// are joined. A thread the system refuses to start is such a failure too.
void parallelFor(std::size_t count, std::size_t threads, const std::function<void(std::size_t item)>& work);

}  // namespace pel::concurrency
