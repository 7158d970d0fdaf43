/*
 * Checks the text helpers one function at a time, mostly through tables of input and expected
 * result that a loop runs through. Calls that must fail go through errorNumberOf, which yields the
 * error number the lambda raised, so the tests compare numbers and not messages. The tests share
 * no state and can run in any order. Texts are handled as bytes throughout, so NUL bytes, tabs and
 * bytes above 0x7F appear among the inputs on purpose.
 */
#include "core/text/text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>

#include "core/errors/runtime_error.h"
#include "tests/support/error_checks.h"

namespace pel::text {
namespace {

using testing::errorNumberOf;

struct NumericCase {
  const char* text;
  double value;
};

// Leading blanks are skipped but a tab is not, and a sign counts only when the number follows it
// directly, so "- 5" and "+-3" give 0. Reading stops at the first character that cannot continue
// the number: "1.2.3" gives 1.2, and "1E5" gives 1 because no exponent is read.
TEST(NumericValue, ReadsTheLongestNumberAtTheStart) {
  const NumericCase cases[] = {
      {"0315", 315},
      {"12/25/1990", 12},
      {"DALY", 0},
      {"", 0},
      {"+7 days", 7},
      {"-", 0},
      {"+", 0},
      {".", 0},
      {"-.", 0},
      {".5", 0.5},
      {"5.", 5},
      {"-2.5", -2.5},
      {"   42", 42},
      {"  -3x", -3},
      {"1.2.3", 1.2},
      {"1E5", 1},
      {"+-3", 0},
      {"- 5", 0},
      {"\t7", 0},
      {"0000", 0},
      {"1225 YEAR", 1225},
      {"0015 MONT", 15},
      {"00", 0},
      {"3,4", 3},
      {"007.50", 7.5},
      {"99999999999", 99999999999.0},
  };
  for (const NumericCase& c : cases) {
    EXPECT_DOUBLE_EQ(numericValue(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(NumericValue, HugeNumbersOverflowAndTinyOnesAreZero) {
  // 400 nines lie far above the largest double, about 1.8e308, and raise an error. The tiny value
  // below lies under the smallest double and becomes 0 with no error.
  EXPECT_EQ(errorNumberOf([] { numericValue(std::string(400, '9')); }), error_number::kOverflow);
  EXPECT_EQ(numericValue("0." + std::string(400, '0') + "1"), 0.0);
}

// A half goes to the even side whatever its sign: 1.5 and 2.5 both give 2. 32767.5 gives 32768, so
// the result is not held to 16 bits.
TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  const std::pair<double, long long> cases[] = {
      {0.5, 0}, {1.5, 2}, {2.5, 2},  {-0.5, 0}, {-1.5, -2},  {-2.5, -2},
      {0.4, 0}, {0.6, 1}, {2.49, 2}, {7, 7},    {-7.51, -8}, {32767.5, 32768},
  };
  for (const auto& [value, rounded] : cases) EXPECT_EQ(roundHalfEven(value), rounded) << value;
}

TEST(RoundHalfEven, ValuesBeyondAnIntegerOverflow) {
  EXPECT_EQ(errorNumberOf([] { roundHalfEven(1e30); }), error_number::kOverflow);
  EXPECT_EQ(errorNumberOf([] { roundHalfEven(std::numeric_limits<double>::infinity()); }),
            error_number::kOverflow);
  // NaN compares false with everything, so a range check written as "too small or too large" would
  // let it through.
  EXPECT_EQ(errorNumberOf([] { roundHalfEven(std::numeric_limits<double>::quiet_NaN()); }),
            error_number::kOverflow);
}

TEST(DecimalText, IntegersTakeABlankOrAMinus) {
  EXPECT_EQ(decimalText(7LL), " 7");
  EXPECT_EQ(decimalText(0LL), " 0");
  EXPECT_EQ(decimalText(-3LL), "-3");
  EXPECT_EQ(decimalText(1990LL), " 1990");
  EXPECT_EQ(decimalText(-32768LL), "-32768");
  // The smallest long long has no positive counterpart, so its digits cannot be had by negating it
  // first.
  EXPECT_EQ(decimalText(std::numeric_limits<long long>::min()), "-9223372036854775808");
  EXPECT_EQ(decimalText(std::numeric_limits<long long>::max()), " 9223372036854775807");
}

TEST(DecimalText, RealsHaveNoExponentAndNoTrailingZeros) {
  // A negative zero takes the blank of a positive number, so the sign cannot come from the sign
  // bit alone.
  const std::pair<double, const char*> cases[] = {
      {365.0, " 365"},
      {-365.0, "-365"},
      {0.5, " 0.5"},
      {-0.25, "-0.25"},
      {0.1, " 0.1"},
      {1.0 / 3, " 0.3333333333333333"},
      {0.0, " 0"},
      {-0.0, " 0"},
      {1e20, " 100000000000000000000"},
      {2.5e-7, " 0.00000025"},
      {726102.0, " 726102"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(decimalText(value), text) << value;
}

TEST(UpperCase, ChangesOnlyLowerCaseLetters) {
  EXPECT_EQ(upperCase("abc xyz AZ 09 {}`@"), "ABC XYZ AZ 09 {}`@");
  const std::string high = "\xe4\xb5\xff\x80";
  EXPECT_EQ(upperCase("t" + high), "T" + high);
  // The length is given because a NUL would otherwise end the text after "a".
  EXPECT_EQ(upperCase(std::string("a\0b", 3)), std::string("A\0B", 3));
}

TEST(Find, GivesTheOneBasedPositionOrZero) {
  struct Case {
    const char* haystack;
    const char* needle;
    std::size_t position;
  };
  // An empty needle is found at 1, except in an empty haystack, where the answer is 0.
  const Case cases[] = {
      {"hello", "l", 3}, {"hello", "lo", 4}, {"hello", "h", 1}, {"hello", "x", 0}, {"hello", "", 1},
      {"", "", 0},       {"", "a", 0},       {"ab", "abc", 0},  {"a,b,c", ",", 2}, {"aaa", "aa", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find(c.haystack, c.needle), c.position) << '"' << c.haystack << "\" / \"" << c.needle << '"';
  }
}

TEST(Substrings, GiveFewerOrNoneWhenTheTextIsShorter) {
  EXPECT_EQ(left("0101 YEAR", 4), "0101");
  EXPECT_EQ(left("ab", 5), "ab");
  EXPECT_EQ(left("ab", 0), "");
  EXPECT_EQ(right("11-05-1990", 4), "1990");
  EXPECT_EQ(right("ab", 5), "ab");
  EXPECT_EQ(right("ab", 0), "");
  EXPECT_EQ(mid("0101 YEAR Happy", 6, 4), "YEAR");
  EXPECT_EQ(mid("0101 YEAR Happy", 10), " Happy");
  EXPECT_EQ(mid("abc", 3, 5), "c");
  EXPECT_EQ(mid("abc", 4, 1), "");
  EXPECT_EQ(mid("abc", 99), "");
  EXPECT_EQ(mid("abc", 2, 0), "");
}

TEST(Substrings, NegativeCountsAndPositionsBelowOneAreIllegal) {
  constexpr int kIllegal = error_number::kIllegalFunctionCall;
  EXPECT_EQ(errorNumberOf([] { left("abc", -1); }), kIllegal);
  EXPECT_EQ(errorNumberOf([] { right("abc", -1); }), kIllegal);
  EXPECT_EQ(errorNumberOf([] { mid("abc", 0, 1); }), kIllegal);
  EXPECT_EQ(errorNumberOf([] { mid("abc", 1, -1); }), kIllegal);
  EXPECT_EQ(errorNumberOf([] { mid("abc", 0); }), kIllegal);
  // The position is checked even when the text is empty and nothing could be taken from it.
  EXPECT_EQ(errorNumberOf([] { mid("", -5); }), kIllegal);
  EXPECT_EQ(errorNumberOf([] { blanks(-1); }), kIllegal);
}

TEST(TrimTrailingBlanks, RemovesBlanksOnly) {
  EXPECT_EQ(trimTrailingBlanks("abc   "), "abc");
  EXPECT_EQ(trimTrailingBlanks("  abc"), "  abc");
  EXPECT_EQ(trimTrailingBlanks("abc\t "), "abc\t");
  EXPECT_EQ(trimTrailingBlanks("   "), "");
  EXPECT_EQ(trimTrailingBlanks(""), "");
}

TEST(Blanks, MakesATextOfBlanks) {
  EXPECT_EQ(blanks(0), "");
  EXPECT_EQ(blanks(3), "   ");
  EXPECT_EQ(blanks(29).size(), 29u);
}

// What a message shows of a text from outside: nothing of it may act on the terminal, and
// every letter stays readable.
TEST(ShownSafely, WritesOutEveryControlCharacterAndKeepsTheLetters) {
  // Some literals are split after a hex escape because the escape would otherwise swallow the
  // digits that follow. A 0x9B byte is written out when it stands alone or as U+009B, but kept as
  // the last byte of U+201B.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"plain text", "plain text"},
      {"\x1B]0;owned\x07title", "^[]0;owned^Gtitle"},
      {std::string_view("nul\0tab\tdel\x7F", 12), "nul^@tab^Idel^?"},
      {"C1 \xC2\x9B"
       "31m red \xC2\x85",
       "C1 \\u009b31m red \\u0085"},
      {"8-bit CSI \x9B"
       "2J",
       "8-bit CSI \\x9b2J"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\x84", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\x84"},
      {"Caf\x82 \xA0\xFF", "Caf\\x82 \xA0\xFF"},  // stray bytes beyond the C1 range stay
      {"cut \xC2", "cut \xC2"},
      {"\xC2\xA0nbsp", "\xC2\xA0nbsp"},
      {"evil \xE2\x80\xAE txt.exe \xE2\x80\xAA \xE2\x81\xA6 \xE2\x81\xA9", "evil \\u202e txt.exe \\u202a \\u2066 \\u2069"},
      {"not bidi \xE2\x80\xA9 \xE2\x81\xA5 \xE2\x80\x9B", "not bidi \xE2\x80\xA9 \xE2\x81\xA5 \xE2\x80\x9B"},
  };
  for (const auto& [text, shown] : cases) {
    EXPECT_EQ(shownSafely(text), shown) << ::testing::PrintToString(std::string(text));
  }
}

}  // namespace
}  // namespace pel::text
