/*
 * Checks the weekday table and the splitter for comma-separated data lines separately. The
 * splitter cases are a table of input lines and expected items, run through one parameterized
 * test.
 */
#include "tavrin/weekday_names.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace pel {
namespace {

TEST(WeekdayNames, AreLoadedSundayFirstFromTheDataLine) {
  const std::array<std::string, 7> expected = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                                               "THURSDAY", "FRIDAY", "SATURDAY"};
  // Comparing the whole array pins order as well as spelling: index 0 must be SUNDAY and index 6
  // SATURDAY.
  EXPECT_EQ(loadWeekdayNames(), expected);
}

struct ItemsCase {
  const char* line;
  std::vector<std::string> items;
};

// How a case is named in test listings and failures.
void PrintTo(const ItemsCase& c, std::ostream* os) { *os << ::testing::PrintToString(std::string(c.line)); }

class DataItems : public ::testing::TestWithParam<ItemsCase> {};

TEST_P(DataItems, AreSplitAsKeyboardTextFields) {
  EXPECT_EQ(detail::dataItems(GetParam().line), GetParam().items) << GetParam().line;
}

// Blanks around an item are dropped, but quotes keep inner blanks and commas. A trailing comma
// opens one more empty item, so "a,,b," gives four, and an empty line gives one empty item, not
// none.
INSTANTIATE_TEST_SUITE_P(Lines, DataItems,
                         ::testing::Values(ItemsCase{" SUNDAY, MONDAY", {"SUNDAY", "MONDAY"}},
                                           ItemsCase{"\t A  ,B  ", {"A", "B"}},
                                           ItemsCase{"\" quoted, kept \", next", {" quoted, kept ", "next"}},
                                           ItemsCase{"a,,b,", {"a", "", "b", ""}}, ItemsCase{"", {""}}));

}  // namespace
}  // namespace pel
