#include <cstdio>

#include "core/agenda/agenda_day.h"

namespace pel::agenda {
namespace {

constexpr int kLastAgendaYear = 9999;

}  // namespace

bool isAgendaDate(const CalendarDate& date) {
  if (date.year < kFirstCalendarYear || date.year > kLastAgendaYear) return false;
  if (date.month < 1 || date.month > 12 || date.day < 1) return false;
  // Read once: the search asks of every day it steps through, and reading the table is most of
  // what it would cost.
  static const MonthTable table = MonthTable::load();
  return date.day <= mondayMonthFacts(table, date.year, date.month).days;
}

std::vector<Day> agendaDays(const CalendarDate& first, int count) {
  const MonthTable table = MonthTable::load();
  std::vector<Day> days;
  days.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
  CalendarDate date = first;
  // Month facts once a month: the weekday of its first day (from Monday) and its length.
  MondayMonthFacts facts = mondayMonthFacts(table, date.year, date.month);
  for (int i = 0; i < count; ++i) {
    // Day d of a month whose first is weekday w counted from Monday is weekday (w + d) mod 7
    // counted from Sunday.
    days.push_back(Day{date, (facts.weekdayOfFirst + date.day) % 7});
    if (++date.day <= facts.days) continue;
    date.day = 1;
    if (++date.month > 12) {
      date.month = 1;
      if (++date.year > kLastAgendaYear) break;
    }
    facts = mondayMonthFacts(table, date.year, date.month);
  }
  return days;
}

std::string isoDate(const CalendarDate& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::string_view kindName(Kind kind) {
  switch (kind) {
    case Kind::dated:
      return "once";
    case Kind::daily:
      return "daily";
    case Kind::weekly:
      return "weekly";
    case Kind::monthly:
      return "monthly";
    case Kind::yearly:
      return "yearly";
  }
  return "once";
}

}  // namespace pel::agenda
