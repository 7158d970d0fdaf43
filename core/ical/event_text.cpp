#include "core/ical/event_text.h"

#include <cstdint>
#include <cstdio>

#include "core/calendar/calendar.h"
#include "core/ical/ical_text.h"
#include "core/ical/line_rule.h"

namespace pel::ical::detail {

namespace {

constexpr std::string_view kWeekdayCodes[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

struct Day {
  int year = 0;
  int month = 0;
  int day = 0;
};

Day dayOfSerial(DaySerial serial) {
  const CalendarDate date = dateOfSerial(serial);
  return {date.year, date.month, date.day};
}

// The day after `day`; also past the calendar's last year, which a day serial cannot name.
Day nextDay(Day day) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int length = day.month == 2 && isLeapYear(day.year) ? 29 : kDays[day.month - 1];
  if (++day.day > length) {
    day.day = 1;
    if (++day.month > 12) {
      day.month = 1;
      ++day.year;
    }
  }
  return day;
}

// The first date from 1 January 1753 on that the line's rule gives: where its events start.
// 1 January 1753 was a Monday.
Day firstDayOf(const LineRule& rule) {
  switch (rule.kind) {
    case LineKind::dated: return {rule.year, rule.month, rule.day};
    case LineKind::yearly:
      return {rule.month == 2 && rule.day == 29 ? 1756 : kFirstCalendarYear, rule.month, rule.day};
    case LineKind::monthly: return {kFirstCalendarYear, 1, rule.day};
    case LineKind::weekly: return dayOfSerial((rule.weekday + 6) % 7);
    case LineKind::daily:
    case LineKind::none: break;
  }
  return {kFirstCalendarYear, 1, 1};
}

std::string ruleValue(const LineRule& rule) {
  switch (rule.kind) {
    case LineKind::yearly:
      return "FREQ=YEARLY;BYMONTH=" + std::to_string(rule.month) + ";BYMONTHDAY=" + std::to_string(rule.day);
    case LineKind::monthly: return "FREQ=MONTHLY;BYMONTHDAY=" + std::to_string(rule.day);
    case LineKind::weekly: return "FREQ=WEEKLY;BYDAY=" + std::string(kWeekdayCodes[rule.weekday]);
    case LineKind::daily: return "FREQ=DAILY";
    case LineKind::dated:
    case LineKind::none: break;
  }
  return {};
}

}  // namespace

std::string_view calendarHead() {
  static const std::string head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:" + std::string(kProductId) +
                                  "\r\nCALSCALE:GREGORIAN\r\n";
  return head;
}

std::string_view calendarTail() { return "END:VCALENDAR\r\n"; }

std::uint64_t lineHash(std::string_view line) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : line) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

std::string uidOf(std::uint64_t hash, const ReminderProgram& program, std::size_t copy) {
  char digits[64];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  std::string uid = std::string(program.fileName) + "-" + digits;
  if (copy > 1) uid += "-" + std::to_string(copy);
  return uid + "@pelmark";
}

std::string stampValue(StampTime stamp) {
  const auto days = std::chrono::floor<std::chrono::days>(stamp);
  const std::chrono::year_month_day date{days};
  const std::chrono::hh_mm_ss time{stamp - days};
  char text[64];
  std::snprintf(text, sizeof text, "%04d%02u%02uT%02d%02d%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

bool appendEvent(std::string& out, std::string_view line, const ReminderProgram& program,
                 std::string_view stampText, std::string_view uid) {
  const LineRule rule = ruleOfLine(line, program);
  if (rule.kind == LineKind::none) return false;
  const Day first = firstDayOf(rule);
  const Day end = nextDay(first);

  out += "BEGIN:VEVENT\r\n";
  std::string content = "UID:";
  content += uid;
  appendFoldedLine(out, content);
  out += "DTSTAMP:";
  out += stampText;
  out += "\r\n";
  out += "DTSTART;VALUE=DATE:" + dateValue(first.year, first.month, first.day) + "\r\n";
  out += "DTEND;VALUE=DATE:" + dateValue(end.year, end.month, end.day) + "\r\n";
  if (rule.kind != LineKind::dated) out += "RRULE:" + ruleValue(rule) + "\r\n";
  content = "SUMMARY:";
  appendEscapedText(content, rule.text);
  appendFoldedLine(out, content);
  out += "TRANSP:TRANSPARENT\r\nEND:VEVENT\r\n";
  return true;
}

}  // namespace pel::ical::detail
