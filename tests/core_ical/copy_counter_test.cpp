#include "core/ical/copy_counter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

namespace pel::ical {
namespace {

// Hashes spread as a good hash spreads them, and hashes that share their low bits (the slot
// they start from): every one is counted apart, through several growths of the table.
TEST(CopyCounter, CountsEachHashApartThroughTheTablesGrowth) {
  std::vector<std::uint64_t> hashes;
  for (std::uint64_t i = 1; i <= 300000; ++i) hashes.push_back(i * 0x9E3779B97F4A7C15ULL);
  for (std::uint64_t i = 1; i <= 2000; ++i) hashes.push_back(i << 40);       // one starting slot
  for (std::uint64_t i = 0; i < 50000; i += 7) hashes.push_back(hashes[i]);  // repeats, late
  for (std::uint64_t i = 0; i < 3; ++i) hashes.push_back(hashes[5]);
  std::map<std::uint64_t, std::size_t> expected;
  CopyCounter counter;
  for (const std::uint64_t hash : hashes) {
    counter.prefetch(hash);
    ASSERT_EQ(counter.next(hash), ++expected[hash]) << hash;
  }
  EXPECT_EQ(expected[hashes[5]], 4U);
}

}  // namespace
}  // namespace pel::ical
