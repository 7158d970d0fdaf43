#include "pelmark/reminder_rules.h"

#include <gtest/gtest.h>

#include <ostream>

#include "tests/support/records_around_keys.h"

namespace pel {
namespace {

// Sunday 4 November 1990: November 1990 begins on a Thursday (3 from Monday).
constexpr ReminderDay kSunday4Nov1990{1990, 11, 4, 3};
// Friday 15 March 1991: March 1991 begins on a Friday (4 from Monday).
constexpr ReminderDay kFriday15Mar1991{1991, 3, 15, 4};

struct RuleCase {
  const char* record;
  ReminderDay day;
  std::vector<reminder::Kind> rules;
};

// How a case is named in test listings and failures.
void PrintTo(const RuleCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(std::string(c.record)) << " on " << c.day.month << '/' << c.day.day << '/'
      << c.day.year;
}

class ReminderRulesTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(ReminderRulesTest, HoldsExactlyForTheRightDates) {
  const RuleCase& c = GetParam();
  std::vector<reminder::Kind> rules;
  for (const ReminderListing& listing : remindersDue(c.record, c.day)) rules.push_back(listing.rule);
  EXPECT_EQ(rules, c.rules) << c.record;
}

using enum reminder::Kind;

INSTANTIATE_TEST_SUITE_P(Records, ReminderRulesTest,
                         ::testing::Values(
                             // Daily lines are due whatever their key.
                             RuleCase{"0000 DALY Take the pills", kSunday4Nov1990, {daily}},
                             RuleCase{"9999 DALY odd key", kFriday15Mar1991, {daily}},
                             // Dated: month, day and year all count.
                             RuleCase{"0315 1991 Dentist", kFriday15Mar1991, {dated}},
                             RuleCase{"0315 1990 Dentist", kFriday15Mar1991, {}},
                             RuleCase{"0316 1991 Dentist", kFriday15Mar1991, {}},
                             // Monthly by the day alone, yearly by month and day.
                             RuleCase{"0015 MONT Rent", kFriday15Mar1991, {monthly}},
                             RuleCase{"0004 MONT Rent", kFriday15Mar1991, {}},
                             RuleCase{"0315 YEAR Birthday", kFriday15Mar1991, {yearly}},
                             RuleCase{"1104 YEAR Anniversary", kSunday4Nov1990, {yearly}},
                             // Weekly keys count from Sunday: 0000 only on Sundays, 0005 on Fridays.
                             RuleCase{"0000 WEEK Church", kSunday4Nov1990, {weekly}},
                             RuleCase{"0000 WEEK Church", kFriday15Mar1991, {}},
                             RuleCase{"0005 WEEK Payday", kFriday15Mar1991, {weekly}},
                             RuleCase{"0007 WEEK never", kSunday4Nov1990, {}},
                             // Marked lines no longer carry a kind code and match nothing.
                             RuleCase{"xx0315 1991 Dentist", kFriday15Mar1991, {}},
                             RuleCase{"zz0000 DALY Take the pills", kFriday15Mar1991, {}},
                             RuleCase{"xx0000 WEEK Church", kSunday4Nov1990, {}},
                             // Kind codes are compared exactly; short and odd records are simply never due.
                             RuleCase{"0000 daly lower case", kSunday4Nov1990, {}},
                             RuleCase{"0000 DAL", kSunday4Nov1990, {}}, RuleCase{"", kSunday4Nov1990, {}},
                             RuleCase{"bring card", kFriday15Mar1991, {}}));

TEST(ReminderRules, ShowsTheRecordFromItsTenthCharacterAndHighlightsOnlyDatedOnes) {
  const auto dated = remindersDue("0315 1991 Dentist", kFriday15Mar1991);
  ASSERT_EQ(dated.size(), 1u);
  EXPECT_EQ(dated[0].shown, " Dentist");
  EXPECT_TRUE(dated[0].highlighted);

  const auto yearly = remindersDue("0315 YEAR Birthday", kFriday15Mar1991);
  ASSERT_EQ(yearly.size(), 1u);
  EXPECT_EQ(yearly[0].shown, " Birthday");
  EXPECT_FALSE(yearly[0].highlighted);

  // An empty reminder text is the ten-character line ending in a blank.
  const auto empty = remindersDue("0000 DALY ", kFriday15Mar1991);
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty[0].shown, " ");
  const auto bare = remindersDue("0000 DALY", kFriday15Mar1991);
  ASSERT_EQ(bare.size(), 1u);
  EXPECT_EQ(bare[0].shown, "");
}

// The scan's quick judgement of every record holds to the rules themselves, on days whose keys
// have one, two and three digits, on a Sunday (weekday key 0) and on a leap day.
TEST(DayRules, AgreeWithTheRulesOnRecordsOfEveryShape) {
  const ReminderDay days[] = {kSunday4Nov1990, kFriday15Mar1991, {2024, 2, 29, 3}, {1999, 12, 31, 2}};
  for (const ReminderDay& day : days) {
    const DayRules rules(day);
    const int weekday = (day.weekdayOfFirst + day.day) % 7;
    int due = 0;
    for (const std::string& record :
         testing::recordsAroundKeys({100 * day.month + day.day, day.day, weekday}, day.year)) {
      const bool expected = dueRulesOf(reminder::parseRecord(record), day).any();
      ASSERT_EQ(rules.anyDue(record), expected) << record << " on " << day.month << '/' << day.day;
      // The scan shows the rules a record's first nine characters only.
      ASSERT_EQ(rules.anyDue(std::string_view(record).substr(0, 9)), expected) << record;
      due += expected ? 1 : 0;
    }
    EXPECT_GT(due, 40) << "too few due records to tell anything on " << day.month << '/' << day.day;
  }
}

}  // namespace
}  // namespace pel
