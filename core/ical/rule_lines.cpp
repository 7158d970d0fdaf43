/*
 * Turns a recurrence rule into periodic reminder lines, or gives nothing as soon as a part of the
 * rule has no exact line. Parts no line can hold are refused first; then the branch for the
 * frequency fills missing days from the start day, checks that this day fits the rule and adds the
 * lines.
 */
#include "core/ical/rule_lines.h"

#include <algorithm>

#include "core/reminders/reminder_line.h"

namespace pel::ical {
namespace {

bool holds(const std::vector<int>& values, int value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

std::optional<std::vector<std::string>> exactLinesOf(const SimpleRule& rule, const CivilDate& first,
                                                     std::string_view shown, bool keepsDailyLines) {
  // A periodic line is built from a key, a kind and a text alone, which leaves no place for a step
  // or an end.
  if (rule.interval > 1 || rule.ends || rule.finerParts || rule.positionedWeekday) return std::nullopt;
  if (first.year > kLastCalendarYear) return std::nullopt;
  // Days counted from the month's end are refused too: -1, the last day, has no fixed key.
  for (const int day : rule.monthDays) {
    if (day < 1 || day > 31) return std::nullopt;
  }
  const int startWeekday = weekdayOf(first);
  std::vector<std::string> lines;
  const auto add = [&lines, shown](int key, reminder::Kind kind) {
    std::string line = reminder::periodicLine(key, kind, shown);
    if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(std::move(line));
  };

  switch (rule.frequency) {
    case Frequency::yearly: {
      // Month days without months would mean those days in every month, not once a year.
      if (!rule.weekdays.empty() || (!rule.monthDays.empty() && rule.months.empty())) return std::nullopt;
      const std::vector<int> inMonths = rule.months.empty() ? std::vector<int>{first.month} : rule.months;
      const std::vector<int> onDays = rule.monthDays.empty() ? std::vector<int>{first.day} : rule.monthDays;
      if (!holds(inMonths, first.month) || !holds(onDays, first.day)) return std::nullopt;
      for (const int month : inMonths) {
        if (month < 1 || month > 12) return std::nullopt;
        // 29 February is a yearly line too: it falls in leap years.
        for (const int day : onDays) {
          // Months 4 and 5 with day 31 give only key 531, as April has no 31st; the leap year 2000
          // lets 229 through.
          if (day <= gregorianMonthLength(2000, month)) add(100 * month + day, reminder::Kind::yearly);
        }
      }
      break;
    }
    case Frequency::monthly: {
      if (!rule.weekdays.empty() || !rule.months.empty()) return std::nullopt;
      const std::vector<int> onDays = rule.monthDays.empty() ? std::vector<int>{first.day} : rule.monthDays;
      if (!holds(onDays, first.day)) return std::nullopt;
      for (const int day : onDays) add(day, reminder::Kind::monthly);
      break;
    }
    case Frequency::weekly: {
      if (!rule.monthDays.empty() || !rule.months.empty()) return std::nullopt;
      const std::vector<int> onWeekdays =
          rule.weekdays.empty() ? std::vector<int>{startWeekday} : rule.weekdays;
      // A start on Tuesday (2) under a rule for Mondays (1) is refused: the weekly lines would
      // miss the first day.
      if (!holds(onWeekdays, startWeekday)) return std::nullopt;
      for (const int weekday : onWeekdays) add(weekday, reminder::Kind::weekly);
      break;
    }
    case Frequency::daily: {
      if (!rule.monthDays.empty() || !rule.months.empty()) return std::nullopt;
      // A daily rule limited to weekdays falls on the same days as weekly lines for them.
      if (!rule.weekdays.empty()) {
        if (!holds(rule.weekdays, startWeekday)) return std::nullopt;
        for (const int weekday : rule.weekdays) add(weekday, reminder::Kind::weekly);
      } else if (keepsDailyLines) {
        add(0, reminder::Kind::daily);
      } else {
        for (int weekday = 0; weekday < 7; ++weekday) add(weekday, reminder::Kind::weekly);
      }
      break;
    }
    default:
      return std::nullopt;
  }
  return lines;
}

}  // namespace pel::ical
