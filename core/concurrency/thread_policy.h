#pragma once

#include <cstddef>
#include <cstdint>

namespace pel::concurrency {

// The one place that decides how many threads a piece of work over a file gets: every
// parallel reading of the programs (the agenda's index, the export) asks threadsFor() with
// the file's size.
//
// Files smaller than this are worked on the calling thread alone. Measured on the day agenda
// and the export, one thread goes through a file of a few megabytes faster than any number
// of threads (starting them, handing out the parts and joining them costs more than sharing
// the work saves); between 8 and 11 MB two threads begin to win.
inline constexpr std::uintmax_t kParallelFromBytes = std::uintmax_t{10} << 20;

// From kParallelFromBytes on, two threads, and one more for every this many bytes past it: a
// thread pays for itself over about this much work.
inline constexpr std::uintmax_t kBytesPerThread = std::uintmax_t{2} << 20;

// The most threads any parallel work of the programs uses, the calling thread among them:
// one less than the processors (the caller keeps one busy writing or reading), at least one
// and at most eight, past which reading a file in parts gains nothing more.
std::size_t threadCount();

// The threads for work over an input of `bytes` bytes: one below kParallelFromBytes, then
// two and one more per kBytesPerThread, never more than threadCount().
std::size_t threadsFor(std::uintmax_t bytes);

}  // namespace pel::concurrency
