#include "core/ical/line_rule.h"

#include <cmath>
#include <cstddef>

#include "core/calendar/calendar.h"
#include "core/reminders/reminder_line.h"
#include "core/text/text.h"

namespace pel::ical::detail {

namespace {

constexpr std::size_t kMaxRecordLength = text::kMaxFieldLength;
constexpr std::size_t kTextPosition = 11;

// A whole number from a field value, or -1: a hand-typed "14.6" names no day.
int wholeValue(double value) {
  if (!(value >= 0 && value <= 9999) || value != std::floor(value)) return -1;
  return static_cast<int>(value);
}

}  // namespace

std::string_view firstRecordOf(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && line[start] == ' ') ++start;
  std::string_view rest = line.substr(start);
  if (!rest.empty() && rest.front() == '"') {
    rest.remove_prefix(1);
    rest = rest.substr(0, rest.find('"'));
  } else {
    rest = rest.substr(0, rest.find(','));
  }
  return rest.substr(0, kMaxRecordLength);
}

LineRule ruleOfLine(std::string_view line, const ReminderProgram& program) {
  const std::string_view record = firstRecordOf(line);
  LineRule rule;
  const reminder::Record parsed = reminder::parseRecord(record);
  const int key = wholeValue(parsed.key);
  if (key < 0) return rule;
  const int month = key / 100;
  const int day = key % 100;

  // The text as the whole line holds it: from the record's start (the blanks before it
  // skipped), so a comma in the text stays.
  const std::size_t recordStart = static_cast<std::size_t>(record.data() - line.data());
  const std::string_view whole = line.substr(recordStart);
  const auto takeText = [&] {
    const bool quoted = recordStart > 0 && line[recordStart - 1] == '"';
    const std::string_view source = quoted ? record : whole;
    rule.text = source.size() >= kTextPosition ? source.substr(kTextPosition - 1) : std::string_view();
  };

  if (parsed.kind == reminder::Kind::daily) {
    if (!program.keepsDailyLines) return rule;
    rule.kind = LineKind::daily;
  } else if (parsed.kind == reminder::Kind::weekly) {
    if (key > 6) return rule;
    rule.kind = LineKind::weekly;
    rule.weekday = key;
  } else if (parsed.kind == reminder::Kind::monthly) {
    if (key < 1 || key > 31) return rule;
    rule.kind = LineKind::monthly;
    rule.day = key;
  } else if (parsed.kind == reminder::Kind::yearly) {
    // 29 February falls in leap years; a day no month has falls never.
    if (month < 1 || month > 12 || day < 1 || day > gregorianMonthLength(2000, month)) return rule;
    rule.kind = LineKind::yearly;
    rule.month = month;
    rule.day = day;
  } else {
    const int year = wholeValue(parsed.year);
    if (year < kFirstCalendarYear || year > kLastCalendarYear) return rule;
    if (month < 1 || month > 12 || day < 1 || day > gregorianMonthLength(year, month)) return rule;
    rule.kind = LineKind::dated;
    rule.year = year;
    rule.month = month;
    rule.day = day;
  }
  takeText();
  return rule;
}

}  // namespace pel::ical::detail
