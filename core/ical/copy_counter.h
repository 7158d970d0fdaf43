#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace pel::ical {

// How many times each line has been seen so far in one file, by the line's hash: eight bytes
// a line (at most half the table in use), the lines themselves are not kept. Counts above one,
// which only identical lines need, are kept apart. A million lines make the table larger than
// the caches; a node-based map of them takes several times as long as this open table. The
// table lies in huge pages where the system allows: with small pages nearly every look-up
// would also miss the address cache.
class CopyCounter {
 public:
  CopyCounter() = default;
  // A counter whose table is sized at once for the lines of a file of `fileBytes` bytes, so
  // that it need not grow (and copy itself) while the file is read; a file of shorter lines
  // than most still makes it grow.
  explicit CopyCounter(std::uintmax_t fileBytes);
  ~CopyCounter();
  CopyCounter(const CopyCounter&) = delete;
  CopyCounter& operator=(const CopyCounter&) = delete;

  // 1 the first time `hash` is counted, then 2, 3, ...
  std::size_t next(std::uint64_t hash);

  // Fetches the slot of `hash` into the cache ahead of its next().
  void prefetch(std::uint64_t hash) const {
    if (capacity_ > 0) __builtin_prefetch(slots_ + (hash & (capacity_ - 1)));
  }

 private:
  void grow();
  void resize(std::size_t capacity);

  std::uint64_t* slots_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  std::unordered_map<std::uint64_t, std::size_t> repeats_;
};

}  // namespace pel::ical
