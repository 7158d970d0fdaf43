#pragma once

#include "core/reminders/reminder_line.h"

// When a reminder line is due: the one statement of it. Each program's screen rules, the
// agenda's index (and through it the notification pass), the export's reading of a line and the
// key filters of the scans are made from what stands here.
//
// A record of each kind is due on a day when:
// - daily: always, whatever its date key, in a program that keeps daily lines at all;
// - dated: its key is 100 x month + day and its year is the day's year (the kind field's value:
//   a kind code reads 0, so it meets this rule on no real year);
// - weekly, monthly, yearly: its kind field is that kind's code and its key is the number of the
//   day that kind names (dayKeyFor): the weekday from Sunday, the day of the month, 100 x month
//   + day.
// The date key and the year are compared as the numbers they read as, unrounded: a hand-typed
// "14.6" matches no day.
namespace pel::reminder {

// The numbers of one day that date keys and years are compared with. The weekday counts from
// Sunday, as the weekly digit does; each program works it out from its own month facts.
struct DayKeys {
  int year = 0;
  int monthAndDay = 0;  // 100 x month + day
  int day = 0;          // the day of the month
  int weekday = 0;      // 0 Sunday ... 6 Saturday
};

constexpr DayKeys dayKeysOf(int year, int month, int day, int weekdayFromSunday) {
  return DayKeys{year, 100 * month + day, day, weekdayFromSunday};
}

// The same from month facts that count the weekday of the month's first day from Monday, as
// pelmark's do: day d of the month is then weekday (first + d) mod 7 from Sunday.
constexpr DayKeys dayKeysFromMondayFirst(int year, int month, int day, int firstFromMonday) {
  return dayKeysOf(year, month, day, (firstFromMonday + day) % 7);
}

// The number of `day` that a date key of `kind` must read as for the line to be due; a daily
// key is never looked at (-1).
constexpr int dayKeyFor(Kind kind, const DayKeys& day) {
  switch (kind) {
    case Kind::weekly:
      return day.weekday;
    case Kind::monthly:
      return day.day;
    case Kind::yearly:
    case Kind::dated:
      return day.monthAndDay;
    case Kind::daily:
      break;
  }
  return -1;
}

// The numbers of a day a date key of `kind` names, the other way round from dayKeyFor: the
// weekday for a weekly key, the day of the month for a monthly one, the month and day for a
// yearly or dated one (with `year`, a dated line's). Whether such a day exists is the
// calendar's question, not the key's.
constexpr DayKeys dayNamedBy(Kind kind, int key, int year = 0) {
  switch (kind) {
    case Kind::weekly:
      return DayKeys{year, 0, 0, key};
    case Kind::monthly:
      return DayKeys{year, 0, key, 0};
    case Kind::yearly:
    case Kind::dated:
      return DayKeys{year, key, key % 100, 0};
    case Kind::daily:
      break;
  }
  return DayKeys{year, 0, 0, 0};
}
static_assert(dayKeyFor(Kind::weekly, dayNamedBy(Kind::weekly, 5)) == 5 &&
                  dayKeyFor(Kind::monthly, dayNamedBy(Kind::monthly, 15)) == 15 &&
                  dayKeyFor(Kind::yearly, dayNamedBy(Kind::yearly, 1225)) == 1225,
              "a key names the day whose number it is");

// Whether the rule of `rule` holds for `record` on `day`. The programs try the rules in their
// own order; a program that keeps no daily lines never asks the daily rule.
constexpr bool ruleHolds(Kind rule, const Record& record, const DayKeys& day) {
  switch (rule) {
    case Kind::daily:
      return record.kind == Kind::daily;
    case Kind::dated:
      return record.key == dayKeyFor(Kind::dated, day) && record.year == day.year;
    case Kind::weekly:
    case Kind::monthly:
    case Kind::yearly:
      return record.kind == rule && record.key == dayKeyFor(rule, day);
  }
  return false;
}

// Whether any rule holds for `record` on `day`. `keepsDailyLines` is where the programs differ:
// pelmark lists a daily line on every day, tavrin lists none.
constexpr bool dueOn(const Record& record, const DayKeys& day, bool keepsDailyLines) {
  if (record.kind == Kind::daily && keepsDailyLines) return true;
  return ruleHolds(Kind::dated, record, day) ||
         (record.kind != Kind::dated && record.kind != Kind::daily && ruleHolds(record.kind, record, day));
}

}  // namespace pel::reminder
