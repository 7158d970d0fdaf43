/*
 * Feeds a handful of reminder lines to a DayIndex and checks which lines it lists on which days,
 * and in what order. The rules passed in accept what they are asked about, except in the last
 * test, which also refuses one line, so a line absent elsewhere was held back by the index itself.
 * The tests add all records first, then walk the days with forEachDay and compare the collected
 * text whole.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/agenda/agenda.h"

namespace pel::agenda {
namespace {

void keptAsShown(Kind, std::string_view shown, std::string& out) { out += shown; }
// The tail starts with the kind's name, and the shown text brings its own leading blank:
// Kind::yearly with " one" gives "yearly one".
void kindAndShown(Kind kind, std::string_view shown, std::string& out) {
  out += kindName(kind);
  out += shown;
}

// Rules that list every record they are asked about, so a test sees on which days the index
// lists each record and in which order.
std::string offered(const std::vector<std::string>& records, const CalendarDate& first, int count,
                    bool keepDaily = true) {
  // The listing carries the bare record without a leading blank, since the blank after the date is
  // added below when the text is put together.
  const DayRules everyOffered = [](std::string_view record, const Day&) {
    return std::vector<Listing>{Listing{Kind::dated, std::string(record)}};
  };
  DayIndex index(agendaDays(first, count), everyOffered, keptAsShown, keepDaily);
  for (const std::string& record : records) index.add(record);
  std::string text;
  index.forEachDay([&text](const Day& day, const std::vector<std::string_view>& tails) {
    for (const std::string_view tail : tails) text += isoDate(day.date) + " " + std::string(tail) + "\n";
  });
  return text;
}

TEST(DayIndex, OffersEachDayItsRecordsInFileOrderAcrossKinds) {
  // Sunday 15 March 1992: weekly key 0, monthly 15, yearly 0315, dated 0315 1992, daily.
  const std::vector<std::string> records{"0015 MONT water",  "0000 WEEK choir", "0315 1992 dentist",
                                         "0000 DALY pills",  "0315 YEAR birthday", "0015 MONT second",
                                         "0316 1992 monday"};
  // The two MONT lines stand at both ends of the Sunday's six, so grouping by kind or key would
  // change the order. Monday the 16th keeps the daily line and its own dated one.
  EXPECT_EQ(offered(records, {1992, 3, 15}, 2),
            "1992-03-15 0015 MONT water\n"
            "1992-03-15 0000 WEEK choir\n"
            "1992-03-15 0315 1992 dentist\n"
            "1992-03-15 0000 DALY pills\n"
            "1992-03-15 0315 YEAR birthday\n"
            "1992-03-15 0015 MONT second\n"
            "1992-03-16 0000 DALY pills\n"
            "1992-03-16 0316 1992 monday\n");
}

TEST(DayIndex, HoldsNoRecordThatCannotBeDueInTheRange) {
  // The range is 15 and 16 March 1992. Since the rules accept whatever they get, a line kept by
  // mistake would show up in the output, whether its date lies outside, its key is cut short or
  // altered, or it is blank.
  const std::vector<std::string> records{
      "0315 1991 a year early", "0317 1992 a day late", "xx0315 1992 set aside", "zz0315 1992 to be deleted",
      "0315 199",               "14.6 1992 retyped key", "2400 YEAR no such day", "",
      "   ",                    "0314 1992 a day early", "0315 1992 due"};
  EXPECT_EQ(offered(records, {1992, 3, 15}, 2), "1992-03-15 0315 1992 due\n");
}

TEST(DayIndex, LeavesDailyLinesOutForAProgramThatNeverListsThem) {
  EXPECT_EQ(offered({"0000 DALY pills", "0007 MONT rent"}, {2026, 12, 7}, 1, false), "2026-12-07 0007 MONT rent\n");
  EXPECT_EQ(offered({"0000 DALY pills"}, {2026, 12, 7}, 1, true), "2026-12-07 0000 DALY pills\n");
}

TEST(DayIndex, GivesEveryListingOfARecordAndSkipsRecordsTheRulesRefuse) {
  // Two days on which the yearly records are due: 1 January 2026 and 2027.
  std::vector<std::string> asked;
  const DayRules rules = [&asked](std::string_view record, const Day& day) {
    asked.push_back(isoDate(day.date) + " " + std::string(record));
    if (record.find("never") != std::string_view::npos) return std::vector<Listing>{};
    return std::vector<Listing>{Listing{Kind::yearly, " one"}, Listing{Kind::daily, " two"}};
  };
  // 2026 has 365 days, so 366 days from 1 January 2026 end on 1 January 2027 and an 0101 YEAR line
  // falls due twice.
  DayIndex index(agendaDays({2026, 1, 1}, 366), rules, kindAndShown, true);
  index.add("0101 YEAR twice");
  index.add("0101 YEAR never");
  index.add("0102 1991 not in the range");
  std::vector<std::string> seen;
  index.forEachDay([&seen](const Day& day, const std::vector<std::string_view>& tails) {
    for (const std::string_view tail : tails) seen.push_back(isoDate(day.date) + " " + std::string(tail));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"2026-01-01 yearly one", "2026-01-01 daily two", "2027-01-01 yearly one",
                                            "2027-01-01 daily two"}));
  // Each record is judged once, on the first day it can be due; one due on no day never.
  EXPECT_EQ(asked, (std::vector<std::string>{"2026-01-01 0101 YEAR twice", "2026-01-01 0101 YEAR never"}));
}

}  // namespace
}  // namespace pel::agenda
