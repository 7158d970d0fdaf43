#include "core/ical/copy_counter.h"

#include <sys/mman.h>

#include <new>

namespace pel::ical {
namespace {

// `count` slots of fresh anonymous memory, which reads as zeros without being written; huge
// pages are only advice, without them the table is just slower.
std::uint64_t* freshSlots(std::size_t count) {
  void* mapped = ::mmap(nullptr, count * sizeof(std::uint64_t), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  ::madvise(mapped, count * sizeof(std::uint64_t), MADV_HUGEPAGE);
  return static_cast<std::uint64_t*>(mapped);
}

void release(std::uint64_t* slots, std::size_t count) {
  if (slots != nullptr) ::munmap(slots, count * sizeof(std::uint64_t));
}

}  // namespace

// The bytes of a line the table is sized for: the everyday file's lines are some 28 bytes.
// A larger guess would grow the table on a file of short lines; a smaller one would take and
// fault in more of it than the lines need.
constexpr std::uintmax_t kBytesPerLine = 32;
// The least is a few pages: the lines of a small file fall on slots all over the table, and
// each page they touch is a fault (64Ki slots cost a hundred-line export some hundred faults,
// half its run again).
constexpr std::size_t kLeastSlots = std::size_t{1} << 10;

CopyCounter::CopyCounter(std::uintmax_t fileBytes) {
  // At most half the slots in use.
  const std::uintmax_t lines = fileBytes / kBytesPerLine;
  std::size_t capacity = kLeastSlots;
  while (capacity / 2 < lines && capacity < (std::size_t{1} << 27)) capacity *= 2;
  resize(capacity);
}

CopyCounter::~CopyCounter() { release(slots_, capacity_); }

std::size_t CopyCounter::next(std::uint64_t hash) {
  if (hash == 0) hash = 1;  // 0 marks a free slot
  // Growing before the search keeps free slots in the table, without which the loop below might
  // never end. It also makes the first table, since 2 > 0. With 65536 slots, the call after 32768
  // distinct hashes doubles them, even if it brings a repeat.
  if (2 * (used_ + 1) > capacity_) grow();
  std::uint64_t* const slots = slots_;
  std::size_t at = hash & (capacity_ - 1);
  while (slots[at] != 0) {
    // The entry starts at 1 for the first sighting, so the second call returns 2.
    if (slots[at] == hash) return ++repeats_.try_emplace(hash, 1).first->second;
    at = (at + 1) & (capacity_ - 1);
  }
  slots[at] = hash;
  ++used_;
  return 1;
}

void CopyCounter::grow() { resize(capacity_ == 0 ? kLeastSlots : 2 * capacity_); }

void CopyCounter::resize(std::size_t capacity) {
  const std::size_t oldCapacity = capacity_;
  std::uint64_t* const grown = freshSlots(capacity);
  for (std::size_t i = 0; i < oldCapacity; ++i) {
    const std::uint64_t hash = slots_[i];
    if (hash == 0) continue;
    std::size_t at = hash & (capacity - 1);
    while (grown[at] != 0) at = (at + 1) & (capacity - 1);
    grown[at] = hash;
  }
  release(slots_, oldCapacity);
  slots_ = grown;
  capacity_ = capacity;
}

}  // namespace pel::ical
