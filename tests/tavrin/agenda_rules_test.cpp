/*
 * Checks which rule, if any, shows a reminder record on the agenda of a selected day, and what
 * line comes of it. A table of records and days goes through agendaLineFor, comparing rule, text,
 * colour and dated flag with values written out by hand. A second test takes generated records and
 * requires SummaryRules to answer as agendaRuleFor does on the parsed record, so the quick path is
 * tied to the same rules. The days are constants whose following dates and weekday are not
 * computed, so a new one must be made consistent by hand.
 */
#include "tavrin/agenda_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "tests/support/records_around_keys.h"

namespace pel {
namespace {

// Friday 15 March 1991, with the two days after it.
constexpr AgendaDays kIdesOfMarch{{1991, 3, 15}, {1991, 3, 16}, {1991, 3, 17}, 5};
// Sunday 31 March 1991.
constexpr AgendaDays kEndOfMarch{{1991, 3, 31}, {1991, 4, 1}, {1991, 4, 2}, 0};
// Saturday 30 March 1991.
constexpr AgendaDays kSaturday{{1991, 3, 30}, {1991, 3, 31}, {1991, 4, 1}, 6};

struct RuleCase {
  const char* record;
  AgendaDays days;
  std::optional<AgendaRule> rule;  // nothing: the record is not shown
  // Compared, like the colour, only when a rule is expected; cases without one carry "" and 0 as
  // fillers.
  const char* text;
  int colour;
};

// How a case is named in test listings and failures.
void PrintTo(const RuleCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(std::string(c.record)) << " on " << c.days.selected.month << '/'
      << c.days.selected.day << '/' << c.days.selected.year;
}

class AgendaRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(AgendaRules, PickTheLineAndItsColour) {
  const RuleCase& c = GetParam();
  const std::optional<AgendaLine> line = agendaLineFor(c.record, c.days);
  // A mismatch ends the case here, so past the return below both optionals hold a value and may be
  // dereferenced.
  ASSERT_EQ(line.has_value(), c.rule.has_value()) << "record \"" << c.record << "\"";
  if (!line) return;
  EXPECT_EQ(line->rule, *c.rule) << c.record;
  EXPECT_EQ(line->text, c.text) << c.record;
  EXPECT_EQ(line->colour, c.colour) << c.record;
  // Only the rules for a full date give a dated line: on 15 March "0315 1991" does, "0315 YEAR"
  // does not.
  const bool dated =
      *c.rule == agenda_rule::today || *c.rule == agenda_rule::tomorrow || *c.rule == agenda_rule::comingUp;
  EXPECT_EQ(line->dated, dated) << c.record;
}

constexpr auto kNone = std::nullopt;

// The four digits are month and day for a year or YEAR, the day alone for MONT and the weekday for
// WEEK. Only full dates look ahead: on 31 March "0401 1991" is tomorrow's, while "0401 YEAR" gives
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Records, AgendaRules,
    ::testing::Values(
        RuleCase{"0315 1991 Dentist at 3", kIdesOfMarch, agenda_rule::today, " Dentist at 3", 4},
        RuleCase{"0316 1991 Pay rent", kIdesOfMarch, agenda_rule::tomorrow, "Tomorrow  Pay rent", 14},
        RuleCase{"0317 1991 Lunch", kIdesOfMarch, agenda_rule::comingUp, "Coming up 0317 Lunch", 13},
        RuleCase{"0015 MONT Water plants", kIdesOfMarch, agenda_rule::monthly, " Water plants", 7},
        RuleCase{"0315 YEAR Birthday", kIdesOfMarch, agenda_rule::yearly, " Birthday", 7},
        RuleCase{"0005 WEEK Choir", kIdesOfMarch, agenda_rule::weekly, " Choir", 7},
        RuleCase{"0315 1991", kIdesOfMarch, agenda_rule::today, "", 4},
        RuleCase{"0315 1990 Last year", kIdesOfMarch, kNone, "", 0},
        RuleCase{"0000 DALY Vitamins", kIdesOfMarch, kNone, "", 0},
        RuleCase{"0315 year Lower case kind", kIdesOfMarch, kNone, "", 0},
        RuleCase{"xx0315 1991 Set aside", kIdesOfMarch, kNone, "", 0},
        RuleCase{"zz0315 1991 Deleted", kIdesOfMarch, kNone, "", 0}, RuleCase{"", kIdesOfMarch, kNone, "", 0},
        RuleCase{"0", kIdesOfMarch, kNone, "", 0},
        RuleCase{"14.6 MONT Not rounded", kIdesOfMarch, kNone, "", 0},
        RuleCase{"15 MONT Short key", kIdesOfMarch, kNone, "", 0},
        RuleCase{"0000 WEEK Sunday", kEndOfMarch, agenda_rule::weekly, " Sunday", 7},
        RuleCase{"0000 WEEK Sunday", kSaturday, kNone, "", 0},
        RuleCase{"0006 WEEK Saturday", kSaturday, agenda_rule::weekly, " Saturday", 7},
        RuleCase{"0031 MONT Month end", kEndOfMarch, agenda_rule::monthly, " Month end", 7},
        RuleCase{"0031 MONT Month end", kSaturday, kNone, "", 0},
        RuleCase{"0401 1991 April fool", kEndOfMarch, agenda_rule::tomorrow, "Tomorrow  April fool", 14},
        RuleCase{"0401 YEAR Yearly tomorrow", kEndOfMarch, kNone, "", 0}));

// The scan's quick judgement of every record holds to the rules themselves, on days whose keys
// cross a month's end, on a Sunday (weekday key 0) and at a year's end.
TEST(SummaryRules, AgreeWithTheRulesOnRecordsOfEveryShape) {
  const AgendaDays yearEnd{{1999, 12, 31}, {2000, 1, 1}, {2000, 1, 2}, 5};
  for (const AgendaDays& days : {kIdesOfMarch, kEndOfMarch, kSaturday, yearEnd}) {
    const SummaryRules rules(days);
    // Month and day as one number, as records write them: 15 March gives 315, 1 January 101.
    const auto key = [](const CalendarDate& date) { return 100 * date.month + date.day; };
    int fitting = 0;
    // The keys a rule could match on this day; for 31 March they are 331, 401, 402, 31 and 0.
    for (const std::string& record : testing::recordsAroundKeys(
             {key(days.selected), key(days.next), key(days.afterNext), days.selected.day, days.weekday},
             days.selected.year)) {
      const bool expected = agendaRuleFor(reminder::parseRecord(record), days).has_value();
      ASSERT_EQ(rules.anyFits(record), expected)
          << record << " on " << days.selected.month << '/' << days.selected.day;
      // The scan shows the rules a record's first nine characters only.
      ASSERT_EQ(rules.anyFits(std::string_view(record).substr(0, 9)), expected) << record;
      fitting += expected ? 1 : 0;
    }
    // Without enough fitting records, an anyFits that refused everything could agree throughout;
    // the count starts afresh for each day.
    EXPECT_GT(fitting, 40) << "too few fitting records to tell anything on " << days.selected.month << '/'
                           << days.selected.day;
  }
}

}  // namespace
}  // namespace pel
