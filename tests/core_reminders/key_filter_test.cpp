#include "core/reminders/key_filter.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/reminders/reminder_line.h"

namespace pel::reminder {
namespace {

std::string fourDigits(int value) {
  std::string text = std::to_string(value);
  return std::string(4 - text.size(), '0') + text;
}

// Every four-digit key, each against the value keyValue gives it: a line is passed over
// exactly when that value is none of the keys.
TEST(KeyFilter, PassesOverExactlyTheFourDigitKeysThatNameNoneOfItsKeys) {
  const std::set<int> keys{315, 15, 5};
  const KeyFilter filter{315, 15, 5};
  for (int value = 0; value <= 9999; ++value) {
    const std::string line = fourDigits(value) + " YEAR text";
    ASSERT_EQ(keyValue(line), value) << line;
    EXPECT_EQ(filter.mayName(line), keys.contains(value)) << line;
  }
  // The key alone, without a kind or text, is judged the same way.
  EXPECT_TRUE(filter.mayName("0315"));
  EXPECT_FALSE(filter.mayName("0316"));
}

// Whatever byte stands in any of the first four places, a line whose key is not four digits
// is passed over only when its key reads 0 (its first character starts no number: not a digit,
// blank, sign or point) and 0 is none of the keys; every other such line is left to the rules
// (a blank, a sign, a point, a letter or a byte just beside the digits).
TEST(KeyFilter, LeavesEveryKeyThatIsNotFourDigitsToTheRulesUnlessItReadsAsAZeroNoKeyNames) {
  const KeyFilter withoutZero{9999};
  const KeyFilter withZero{9999, 0};
  for (std::size_t place = 0; place < 4; ++place) {
    for (int byte = 0; byte < 256; ++byte) {
      if (byte >= '0' && byte <= '9') continue;
      std::string line = "0315 YEAR text";
      line[place] = static_cast<char>(byte);
      const bool readsZero = place == 0 && byte != ' ' && byte != '+' && byte != '-' && byte != '.';
      if (readsZero) {
        ASSERT_EQ(keyValue(line), 0) << "byte " << byte;
      }
      EXPECT_EQ(withoutZero.mayName(line), !readsZero) << "byte " << byte << " at " << place;
      EXPECT_TRUE(withZero.mayName(line)) << "byte " << byte << " at " << place;
    }
  }
  for (const char* shortLine : {"", "0", "03", "031"})
    EXPECT_TRUE(withoutZero.mayName(shortLine)) << shortLine;
}

TEST(KeyFilter, KeysNoFourDigitsNameAreLeftOut) {
  const KeyFilter filter{-1, 10000, 12345, 7};
  EXPECT_FALSE(filter.mayName("0000 DALY"));
  EXPECT_FALSE(filter.mayName("1000 YEAR"));
  EXPECT_FALSE(filter.mayName("2345 YEAR"));
  EXPECT_TRUE(filter.mayName("0007 WEEK"));
  // More keys than it holds: every line is left to the rules, none wrongly passed over.
  const KeyFilter many{1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (const char* line : {"0009 WEEK", "0001 WEEK", "0010 WEEK"}) EXPECT_TRUE(many.mayName(line)) << line;
  // With no keys at all, four digits and a marked line (its key reads 0) are passed over; a key
  // that may read as a number is left to the rules.
  const KeyFilter none{};
  EXPECT_FALSE(none.mayName("0315 1991"));
  EXPECT_FALSE(none.mayName("xx0315 1991"));
  EXPECT_TRUE(none.mayName(" 315 1991"));
  EXPECT_TRUE(KeyFilter{0}.mayName("xx0315 1991"));
}

}  // namespace
}  // namespace pel::reminder
