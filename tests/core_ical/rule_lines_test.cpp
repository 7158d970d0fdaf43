/*
 * Checks which recurrence rules exactLinesOf can turn into reminder lines and what those lines
 * are. Each row of kCases holds a rule, its first date and either the expected lines or nullopt,
 * for a rule that lines can't say exactly. ruleOf and with build the rules, so a row shows just
 * what departs from a default one. The parameterized suite runs one test per row.
 */
#include "core/ical/rule_lines.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace pel::ical {
namespace {

using Lines = std::optional<std::vector<std::string>>;

struct RuleCase {
  // Ends up in the test's name, so it must be unique and free of blanks and punctuation.
  const char* name;
  SimpleRule rule;
  CivilDate first;
  // When false, a daily rule is expected as seven WEEK lines, 0000 to 0006, in place of one DALY
  // line.
  bool keepsDailyLines;
  Lines expected;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as raw bytes.
void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.name; }

SimpleRule ruleOf(Frequency frequency) {
  SimpleRule rule;
  rule.frequency = frequency;
  return rule;
}

SimpleRule with(SimpleRule rule, void (*change)(SimpleRule&)) {
  change(rule);
  return rule;
}

// 2 March 2026 is a Monday, 4 March a Wednesday.
const CivilDate kMonday{2026, 3, 2};
const CivilDate kWednesday{2026, 3, 4};

const RuleCase kCases[] = {
    {"YearlyOnItsStart", ruleOf(Frequency::yearly), {2026, 12, 25}, true, Lines{{"1225 YEAR Gift"}}},
    {"YearlyLeapDay", ruleOf(Frequency::yearly), {2028, 2, 29}, true, Lines{{"0229 YEAR Gift"}}},
    {"YearlyInTwoMonths",
     with(ruleOf(Frequency::yearly),
          [](SimpleRule& r) {
            // The rule names no day, so the first date gives it: 2 March yields 0302 and 0902.
            r.months = {3, 9};
          }),
     kMonday, true, Lines{{"0302 YEAR Gift", "0902 YEAR Gift"}}},
    {"YearlyByMonthDayWithoutMonth",
     with(ruleOf(Frequency::yearly), [](SimpleRule& r) { r.monthDays = {2}; }), kMonday, true, std::nullopt},
    {"MonthlyOnItsDay", ruleOf(Frequency::monthly), kMonday, true, Lines{{"0002 MONT Gift"}}},
    {"MonthlyTwiceAMonth",
     with(ruleOf(Frequency::monthly),
          [](SimpleRule& r) {
            // The repeated 2 must not give a second 0002 line.
            r.monthDays = {2, 16, 2};
          }),
     kMonday, true, Lines{{"0002 MONT Gift", "0016 MONT Gift"}}},
    {"MonthlyStartNotAmongItsDays",
     with(ruleOf(Frequency::monthly), [](SimpleRule& r) { r.monthDays = {15}; }), kMonday, true,
     std::nullopt},
    {"MonthlyDayBeyondAnyMonth",
     with(ruleOf(Frequency::monthly),
          [](SimpleRule& r) {
            // No month has a day 32, and that refuses the whole rule, though 2 alone has a line.
            r.monthDays = {2, 32};
          }),
     kMonday, true, std::nullopt},
    {"MonthlyFirstMonday",
     with(ruleOf(Frequency::monthly),
          [](SimpleRule& r) {
            // The first Monday falls on different dates from month to month, while a MONT line
            // names a fixed day.
            r.weekdays = {1};
            r.positionedWeekday = true;
          }),
     kMonday, true, std::nullopt},
    {"WeeklyOnItsWeekday", ruleOf(Frequency::weekly), kWednesday, true, Lines{{"0003 WEEK Gift"}}},
    {"WeeklyMondayAndWednesday",
     with(ruleOf(Frequency::weekly),
          [](SimpleRule& r) {
            r.weekdays = {1, 3};
          }),
     kMonday, true, Lines{{"0001 WEEK Gift", "0003 WEEK Gift"}}},
    {"WeeklyStartOnAnotherDay", with(ruleOf(Frequency::weekly), [](SimpleRule& r) { r.weekdays = {3}; }),
     kMonday, true, std::nullopt},
    {"EveryOtherWeek", with(ruleOf(Frequency::weekly), [](SimpleRule& r) { r.interval = 2; }), kMonday, true,
     std::nullopt},
    {"DailyAsADailyLine", ruleOf(Frequency::daily), kMonday, true, Lines{{"0000 DALY Gift"}}},
    {"DailyWithoutDailyLines", ruleOf(Frequency::daily), kMonday, false,
     Lines{{"0000 WEEK Gift", "0001 WEEK Gift", "0002 WEEK Gift", "0003 WEEK Gift", "0004 WEEK Gift",
            "0005 WEEK Gift", "0006 WEEK Gift"}}},
    {"DailyOnWeekdays",
     with(ruleOf(Frequency::daily),
          [](SimpleRule& r) {
            // A DALY line would cover the weekend too, so five WEEK lines are expected although
            // daily lines are allowed.
            r.weekdays = {1, 2, 3, 4, 5};
          }),
     kMonday, true,
     Lines{{"0001 WEEK Gift", "0002 WEEK Gift", "0003 WEEK Gift", "0004 WEEK Gift", "0005 WEEK Gift"}}},
    {"EndingRule", with(ruleOf(Frequency::yearly), [](SimpleRule& r) { r.ends = true; }), kMonday, true,
     std::nullopt},
    {"HourlyRule", ruleOf(Frequency::hourly), kMonday, true, std::nullopt},
    {"SetPosition", with(ruleOf(Frequency::monthly), [](SimpleRule& r) { r.finerParts = true; }), kMonday,
     true, std::nullopt},
    {"NoFrequency", ruleOf(Frequency::unknown), kMonday, true, std::nullopt},
    {"StartAfterTheCalendarsYears", ruleOf(Frequency::yearly), {2079, 1, 1}, true, std::nullopt},
};

class RuleLines : public ::testing::TestWithParam<RuleCase> {};

// A nullopt equals only another nullopt, so an empty list of lines would not pass for a refusal.
TEST_P(RuleLines, SayExactlyWhatTheRuleSaysOrNothing) {
  const RuleCase& c = GetParam();
  EXPECT_EQ(exactLinesOf(c.rule, c.first, "Gift", c.keepsDailyLines), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RuleLines, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pel::ical
