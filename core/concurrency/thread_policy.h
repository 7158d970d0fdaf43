#pragma once

#include <cstddef>
#include <cstdint>

namespace pel::concurrency {

// Files smaller than this are worked on the calling thread alone: a reminder file of a few
// thousand lines takes a few milliseconds on one thread, and below about this size (some
// 70,000 lines) starting and joining threads costs as much as sharing the work saves. From
// this size on, the work is spread over threadCount() threads.
inline constexpr std::uintmax_t kParallelFromBytes = std::uintmax_t{2} << 20;

// How many threads any parallel work of the programs uses, the calling thread among them:
// one less than the processors (the caller keeps one busy writing or reading), at least one
// and at most eight, past which reading a file in parts gains nothing more.
std::size_t threadCount();

// The threads for work over an input of `bytes` bytes: one below kParallelFromBytes,
// threadCount() from there on.
std::size_t threadsFor(std::uintmax_t bytes);

}  // namespace pel::concurrency
