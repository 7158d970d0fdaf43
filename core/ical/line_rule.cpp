#include "core/ical/line_rule.h"

#include <cmath>
#include <cstddef>

#include "core/calendar/calendar.h"
#include "core/files/field_split.h"
#include "core/reminders/due_rule.h"
#include "core/reminders/reminder_line.h"
#include "core/text/text.h"

namespace pel::ical::detail {

namespace {

constexpr std::size_t kTextPosition = 11;

// A whole number from a field value, or -1: a hand-typed "14.6" names no day.
int wholeValue(double value) {
  if (!(value >= 0 && value <= 9999) || value != std::floor(value)) return -1;
  return static_cast<int>(value);
}

}  // namespace

std::optional<LineRule> ruleOfLine(std::string_view line, const ReminderProgram& program) {
  using reminder::Kind;
  const std::string_view record = firstFieldOf(line);
  LineRule rule;
  const reminder::Record parsed = reminder::parseRecord(record);
  const int key = wholeValue(parsed.key);
  if (key < 0) return std::nullopt;

  // The text as the whole line holds it: from the record's start (the blanks before it
  // skipped), so a comma in the text stays.
  const std::size_t recordStart = static_cast<std::size_t>(record.data() - line.data());
  const std::string_view whole = line.substr(recordStart);
  const auto takeText = [&] {
    const bool quoted = recordStart > 0 && line[recordStart - 1] == '"';
    const std::string_view source = quoted ? record : whole;
    rule.text = source.size() >= kTextPosition ? source.substr(kTextPosition - 1) : std::string_view();
  };

  // The days the line is due on are those whose number for its kind (reminder::dayKeyFor) is
  // its key: the key is read back as that day (reminder::dayNamedBy), and a key that names no
  // day of the calendar is due never.
  rule.kind = parsed.kind;
  switch (parsed.kind) {
    case Kind::daily:
      if (!program.keepsDailyLines) return std::nullopt;
      break;
    case Kind::weekly:
      if (key > 6) return std::nullopt;
      rule.weekday = reminder::dayNamedBy(Kind::weekly, key).weekday;
      break;
    case Kind::monthly:
      if (key < 1 || key > 31) return std::nullopt;
      rule.day = reminder::dayNamedBy(Kind::monthly, key).day;
      break;
    case Kind::yearly: {
      const reminder::DayKeys named = reminder::dayNamedBy(Kind::yearly, key);
      rule.month = named.monthAndDay / 100;
      rule.day = named.day;
      // 29 February falls in leap years; a day no month has falls never.
      if (rule.month < 1 || rule.month > 12 || rule.day < 1 ||
          rule.day > gregorianMonthLength(2000, rule.month))
        return std::nullopt;
      break;
    }
    case Kind::dated: {
      const int year = wholeValue(parsed.year);
      if (year < kFirstCalendarYear || year > kLastCalendarYear) return std::nullopt;
      const reminder::DayKeys named = reminder::dayNamedBy(Kind::dated, key, year);
      rule.year = named.year;
      rule.month = named.monthAndDay / 100;
      rule.day = named.day;
      if (rule.month < 1 || rule.month > 12 || rule.day < 1 ||
          rule.day > gregorianMonthLength(year, rule.month))
        return std::nullopt;
      break;
    }
  }
  takeText();
  return rule;
}

}  // namespace pel::ical::detail
