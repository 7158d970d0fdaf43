#pragma once

#include <cstddef>

// The tests' seam into the threads, kept apart from what the programs use: what the tests look
// at and change to see how the programs start threads and how they fare when they get none.
// Nothing in the programs includes this header; WorkerThreads keeps the count and the limit.
namespace pel::concurrency {

// How many threads this process has started through WorkerThreads: what tests look at to
// see that a small input starts none.
std::size_t threadsStarted();

// From now on, every start of a thread after the next `allowed` fails as the system fails it
// when it has no room for another (EAGAIN); a negative count lets every start succeed again.
void failThreadStartsAfter(long allowed);

}  // namespace pel::concurrency
