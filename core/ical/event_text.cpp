#include "core/ical/event_text.h"

#include <cstdint>

#include "core/calendar/calendar.h"
#include "core/ical/ical_text.h"
#include "core/ical/line_rule.h"
#include "core/reminders/reminder_line.h"

namespace pel::ical::detail {

namespace {

using reminder::Kind;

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

// The first date from 1 January 1753 on that the line's rule gives: where its events start.
// 1 January 1753 was a Monday.
Day firstDayOf(const LineRule& rule) {
  switch (rule.kind) {
    case Kind::dated: return {rule.year, rule.month, rule.day};
    case Kind::yearly:
      return {rule.month == 2 && rule.day == 29 ? 1756 : kFirstCalendarYear, rule.month, rule.day};
    case Kind::monthly: return {kFirstCalendarYear, 1, rule.day};
    case Kind::weekly: return dayOfSerial((rule.weekday + 6) % 7);
    case Kind::daily: break;
  }
  return {kFirstCalendarYear, 1, 1};
}

void appendRule(std::string& out, const LineRule& rule) {
  switch (rule.kind) {
    case Kind::yearly:
      out += "RRULE:FREQ=YEARLY;BYMONTH=";
      appendNumber(out, static_cast<unsigned>(rule.month));
      out += ";BYMONTHDAY=";
      appendNumber(out, static_cast<unsigned>(rule.day));
      break;
    case Kind::monthly:
      out += "RRULE:FREQ=MONTHLY;BYMONTHDAY=";
      appendNumber(out, static_cast<unsigned>(rule.day));
      break;
    case Kind::weekly:
      out += "RRULE:FREQ=WEEKLY;BYDAY=";
      out += kWeekdayCodes[rule.weekday];
      break;
    case Kind::daily: out += "RRULE:FREQ=DAILY"; break;
    case Kind::dated: return;
  }
  out += "\r\n";
}

// The line an import writes for the event of `rule`, before its text.
std::string importedLineStart(const LineRule& rule) {
  switch (rule.kind) {
    case Kind::dated:
      return reminder::datedLine(rule.day, rule.month, rule.year, "");
    case Kind::yearly:
      return reminder::periodicLine(100 * rule.month + rule.day, reminder::Kind::yearly, "");
    case Kind::monthly:
      return reminder::periodicLine(rule.day, reminder::Kind::monthly, "");
    case Kind::weekly:
      return reminder::periodicLine(rule.weekday, reminder::Kind::weekly, "");
    case Kind::daily:
      return reminder::periodicLine(0, reminder::Kind::daily, "");
  }
  return {};
}

std::optional<std::string> lineComingBack(std::string_view line, const LineRule& rule) {
  const std::string start = importedLineStart(rule);
  std::optional<std::string> text = carriedTextChange(rule.text);
  if (!text && line.size() == start.size() + rule.text.size() && line.starts_with(start) &&
      line.substr(start.size()) == rule.text) {
    return std::nullopt;
  }
  return start + (text ? *text : std::string(rule.text));
}

std::uint64_t mixed(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ULL;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

}  // namespace

std::string_view calendarHead() {
  static const std::string head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:" + std::string(kProductId) +
                                  "\r\nCALSCALE:GREGORIAN\r\n";
  return head;
}

std::string_view calendarTail() { return "END:VCALENDAR\r\n"; }

std::uint64_t lineHash(std::string_view line) {
  // Eight bytes a step, read as a little-endian number whatever the machine, so that a line
  // has the same UID everywhere.
  std::uint64_t hash = 0x9E3779B97F4A7C15ULL ^ line.size();
  const auto byte = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(line[i])); };
  std::size_t at = 0;
  for (; at + 8 <= line.size(); at += 8) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < 8; ++i) word |= byte(at + i) << (8 * i);
    hash = (hash ^ word) * 0x9FB21C651E98DF25ULL;
    hash ^= hash >> 32;
  }
  std::uint64_t tail = 0;
  for (std::size_t i = 0; at + i < line.size(); ++i) tail |= byte(at + i) << (8 * i);
  return mixed(hash ^ tail);
}

void appendUid(std::string& out, std::uint64_t hash, const ReminderProgram& program, std::size_t copy) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Named after the file, not the way to it: the same file reached from another folder keeps
  // its events' identities.
  const std::string_view file = program.fileName;
  out += file.substr(file.rfind('/') + 1);
  char digits[17];
  digits[0] = '-';
  for (int i = 0; i < 16; ++i) digits[1 + i] = kHex[(hash >> (60 - 4 * i)) & 0xF];
  out.append(digits, sizeof digits);
  if (copy > 1) {
    out += '-';
    appendNumber(out, static_cast<unsigned>(copy));
  }
  out += "@pelmark";
}

std::string uidOf(std::uint64_t hash, const ReminderProgram& program, std::size_t copy) {
  std::string uid;
  appendUid(uid, hash, program, copy);
  return uid;
}

std::string stampValue(StampTime stamp) {
  const auto days = std::chrono::floor<std::chrono::days>(stamp);
  const std::chrono::year_month_day date{days};
  const std::chrono::hh_mm_ss time{stamp - days};
  std::string text;
  appendDateValue(text, static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                  static_cast<int>(static_cast<unsigned>(date.day())));
  text += 'T';
  for (const long long part : {static_cast<long long>(time.hours().count()),
                               static_cast<long long>(time.minutes().count()),
                               static_cast<long long>(time.seconds().count())}) {
    text += static_cast<char>('0' + part / 10);
    text += static_cast<char>('0' + part % 10);
  }
  return text + "Z";
}

bool appendEvent(std::string& out, std::string_view line, const ReminderProgram& program,
                 std::string_view stampText, std::uint64_t hash, std::size_t copy,
                 std::optional<std::string>* comesBack) {
  const std::optional<LineRule> found = ruleOfLine(line, program);
  if (!found) return false;
  const LineRule& rule = *found;
  if (comesBack != nullptr) *comesBack = lineComingBack(line, rule);
  const Day first = firstDayOf(rule);

  out += "BEGIN:VEVENT\r\n";
  std::size_t start = out.size();
  out += "UID:";
  appendUid(out, hash, program, copy);
  endContentLine(out, start);
  out += "DTSTAMP:";
  out += stampText;
  out += "\r\nDTSTART;VALUE=DATE:";
  // No DTEND: an event whose DTSTART is a date and that has neither DTEND nor DURATION lasts
  // that one day, which is what a reminder is; the line would only make the calendar longer.
  appendDateValue(out, first.year, first.month, first.day);
  out += "\r\n";
  appendRule(out, rule);
  start = out.size();
  out += "SUMMARY:";
  appendEscapedText(out, rule.text);
  endContentLine(out, start);
  out += "TRANSP:TRANSPARENT\r\n";
  out += kWriterProperty;
  out += ':';
  out += program.name;
  out += "\r\nEND:VEVENT\r\n";
  return true;
}

}  // namespace pel::ical::detail
