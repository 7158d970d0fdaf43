#include "core/ical/copy_counter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

namespace pel::ical {
namespace {

// Hashes spread as a good hash spreads them, and hashes that share their low bits (the slot
// they start from): every one is counted apart, through several growths of the table.
TEST(CopyCounter, CountsEachHashApartThroughTheTablesGrowthWhateverItWasSizedFor) {
  std::vector<std::uint64_t> hashes;
  for (std::uint64_t i = 1; i <= 300000; ++i) hashes.push_back(i * 0x9E3779B97F4A7C15ULL);
  for (std::uint64_t i = 1; i <= 2000; ++i) hashes.push_back(i << 40);       // one starting slot
  for (std::uint64_t i = 0; i < 50000; i += 7) hashes.push_back(hashes[i]);  // repeats, late
  for (std::uint64_t i = 0; i < 3; ++i) hashes.push_back(hashes[5]);
  // A counter sized for no file, for a file of far fewer lines than it is given (which must
  // still grow), and for one of about as many.
  for (const std::uintmax_t fileBytes :
       {std::uintmax_t{0}, std::uintmax_t{100}, std::uintmax_t{4} << 20, std::uintmax_t{12} << 20}) {
    std::map<std::uint64_t, std::size_t> expected;
    CopyCounter counter(fileBytes);
    for (const std::uint64_t hash : hashes) {
      counter.prefetch(hash);
      ASSERT_EQ(counter.next(hash), ++expected[hash]) << hash << ", sized for " << fileBytes << " bytes";
    }
    EXPECT_EQ(expected[hashes[5]], 4U);
  }
  CopyCounter unsized;
  EXPECT_EQ(unsized.next(hashes[0]), 1U);
  EXPECT_EQ(unsized.next(hashes[0]), 2U);
}

}  // namespace
}  // namespace pel::ical
