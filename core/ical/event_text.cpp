#include "core/ical/event_text.h"

#include <cstdint>

#include "core/calendar/calendar.h"
#include "core/ical/ical_text.h"
#include "core/ical/line_rule.h"
#include "core/reminders/reminder_line.h"
#include "core/reminders/reminder_time.h"

namespace pel::ical::detail {

namespace {

using reminder::Kind;

// Indexed by the rule's weekday, so the order must stay 0 for Sunday to 6 for Saturday.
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
    case Kind::dated:
      return {rule.year, rule.month, rule.day};
    case Kind::yearly:
      return {rule.month == 2 && rule.day == 29 ? 1756 : kFirstCalendarYear, rule.month, rule.day};
    case Kind::monthly:
      return {kFirstCalendarYear, 1, rule.day};
    case Kind::weekly:
      return dayOfSerial((rule.weekday + 6) % 7);
    case Kind::daily:
      break;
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
    case Kind::daily:
      out += "RRULE:FREQ=DAILY";
      break;
    case Kind::dated:
      return;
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

// A timed line's text taken apart: "15:00-16:30 Haircut @ Salon" is from 15:00 to 16:30,
// "Haircut" at "Salon".
struct TimedText {
  reminder::Timing timing;
  std::string_view summary;  // the text after the time, without the place
  std::string_view place;    // empty when there is none
};

bool edgedWithBlank(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  return !text.empty() && (blank(text.front()) || blank(text.back()));
}

std::optional<TimedText> timedTextOf(std::string_view text) {
  const std::optional<reminder::Timing> timing = reminder::timingOf(text);
  if (!timing) return std::nullopt;
  TimedText timed{*timing, text.substr(timing->textStart), {}};
  // The last " @ " begins the place, when one follows that a calendar keeps as it is (it
  // drops blanks at a value's ends); otherwise the "@" is part of the title.
  constexpr std::string_view kAt = " @ ";
  const std::size_t at = timed.summary.rfind(kAt);
  if (at != std::string_view::npos) {
    const std::string_view place = timed.summary.substr(at + kAt.size());
    if (!place.empty() && !edgedWithBlank(place)) {
      timed.place = place;
      timed.summary = timed.summary.substr(0, at);
    }
  }
  return timed;
}

// The minutes an event of `timed` lasts: to its end, which before the start is on the next
// day; one hour when the line gives none. An end equal to the start is no length at all.
int lengthOf(const reminder::Timing& timing) {
  if (!timing.end) return 60;
  return (*timing.end - timing.start + 24 * 60) % (24 * 60);
}

// The line an import gives for a timed event of the export, as it writes it when nothing
// tells it more: the end only where the event is not one hour long, no blank after a time
// without a text.
std::string importedTimedText(const TimedText& timed, std::string_view summary, std::string_view place) {
  std::string text = reminder::clockText(timed.timing.start);
  if (lengthOf(timed.timing) != 60)
    text += "-" + reminder::clockText(timed.timing.end.value_or(timed.timing.start));
  if (summary.empty() && place.empty()) return text;
  text += ' ';
  text += summary;
  if (!place.empty()) {
    text += " @ ";
    text += place;
  }
  return text;
}

std::optional<std::string> timedLineComingBack(std::string_view line, const LineRule& rule,
                                               const TimedText& timed) {
  const std::string start = importedLineStart(rule);
  const std::optional<std::string> summary = carriedTextChange(timed.summary);
  const std::optional<std::string> place = carriedTextChange(timed.place);
  // The import writes the line's own form (an end of one hour after the start, a blank after
  // the time) when the event's UID names just that line: so the line must come back whole.
  if (!summary && !place && line.size() == start.size() + rule.text.size() && line.starts_with(start) &&
      line.substr(start.size()) == rule.text) {
    return std::nullopt;
  }
  return start + importedTimedText(timed, summary ? *summary : std::string(timed.summary),
                                   place ? *place : std::string(timed.place));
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

// Spreads every input bit over the whole result. Each step can be undone (the multipliers are
// odd), so two different inputs never give the same output.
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
  // The cast to unsigned char matters: a byte from 0x80 up could otherwise be sign-extended and
  // set all the higher bits of the word.
  const auto byte = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(line[i])); };
  std::size_t at = 0;
  for (; at + 8 <= line.size(); at += 8) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < 8; ++i) word |= byte(at + i) << (8 * i);
    hash = (hash ^ word) * 0x9FB21C651E98DF25ULL;
    hash ^= hash >> 32;
  }
  std::uint64_t tail = 0;
  // Gathers the up to seven bytes left over. Missing bytes count as zeros, but the length mixed in
  // at the start keeps "a" and "a" followed by a zero byte apart.
  for (std::size_t i = 0; at + i < line.size(); ++i) tail |= byte(at + i) << (8 * i);
  return mixed(hash ^ tail);
}

void appendUid(std::string& out, std::uint64_t hash, const ReminderProgram& program, std::size_t copy) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Named after the file, not the way to it: the same file reached from another folder keeps
  // its events' identities.
  const std::string_view file = program.fileName;
  // Without a slash rfind() gives npos, and npos + 1 wraps to 0, so the whole name is taken.
  out += file.substr(file.rfind('/') + 1);
  char digits[17];
  digits[0] = '-';
  // Highest four bits first, with shifts from 60 down to 0; leading zeros stay, so there are 16
  // digits whatever the hash.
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

namespace {

// "20270105T150000" ("...Z" in UTC) for `minutes` after the start of `day`, which may run
// into the next days.
void appendDateTime(std::string& out, const ExportZone& zone, Day day, int minutes) {
  const CivilDate date = civilFromDays(daysFromCivil({day.year, day.month, day.day}) + minutes / (24 * 60));
  const int clock = minutes % (24 * 60);
  appendDateValue(out, static_cast<int>(date.year), date.month, date.day);
  const char time[] = {'T',
                       static_cast<char>('0' + clock / 600),
                       static_cast<char>('0' + clock / 60 % 10),
                       static_cast<char>('0' + clock % 60 / 10),
                       static_cast<char>('0' + clock % 10),
                       '0',
                       '0'};
  out.append(time, sizeof time);
  if (zone.kind == ZoneKind::utc) out += 'Z';
}

void appendTimeProperty(std::string& out, std::string_view name, const ExportZone& zone, Day day,
                        int minutes) {
  const std::size_t start = out.size();
  out += name;
  if (zone.kind == ZoneKind::named) {
    out += ";TZID=";
    out += zone.name;
  }
  out += ':';
  appendDateTime(out, zone, day, minutes);
  endContentLine(out, start);
}

}  // namespace

std::optional<std::string> zoneOfEventText(std::string_view calendarText) {
  // The event's own start: a VTIMEZONE before it has starts of its own.
  const std::size_t event = calendarText.find("BEGIN:VEVENT");
  if (event == std::string_view::npos) return std::nullopt;
  constexpr std::string_view kStart = "\nDTSTART";
  const std::size_t at = calendarText.find(kStart, event);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t end = calendarText.find_first_of("\r\n", at + 1);
  const std::string_view property = calendarText.substr(
      at + kStart.size(), end == std::string_view::npos ? std::string_view::npos : end - at - kStart.size());
  const std::size_t colon = property.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view parameters = property.substr(0, colon);
  const std::string_view value = property.substr(colon + 1);
  if (value.find('T') == std::string_view::npos) return std::nullopt;  // a date
  constexpr std::string_view kZone = ";TZID=";
  if (const std::size_t zoneAt = parameters.find(kZone); zoneAt != std::string_view::npos) {
    std::string_view zone = parameters.substr(zoneAt + kZone.size());
    zone = zone.substr(0, zone.find(';'));
    // A server may write the value quoted.
    if (zone.size() >= 2 && zone.front() == '"' && zone.back() == '"') zone = zone.substr(1, zone.size() - 2);
    return std::string(zone);
  }
  return value.ends_with('Z') ? std::string("UTC") : std::string();
}

bool appendEvent(std::string& out, std::string_view line, const ReminderProgram& program,
                 std::string_view stampText, std::uint64_t hash, std::size_t copy, const ZoneOnDemand& zone,
                 std::optional<std::string>* comesBack, bool* inNamedZone) {
  const std::optional<LineRule> found = ruleOfLine(line, program);
  if (!found) return false;
  const LineRule& rule = *found;
  const std::optional<TimedText> timed = timedTextOf(rule.text);
  if (comesBack != nullptr)
    *comesBack = timed ? timedLineComingBack(line, rule, *timed) : lineComingBack(line, rule);
  const Day first = firstDayOf(rule);

  out += "BEGIN:VEVENT\r\n";
  std::size_t start = out.size();
  out += "UID:";
  appendUid(out, hash, program, copy);
  endContentLine(out, start);
  out += "DTSTAMP:";
  out += stampText;
  if (timed) {
    const ExportZone& in = zone.get();
    if (inNamedZone != nullptr && in.kind == ZoneKind::named) *inNamedZone = true;
    out += "\r\n";
    appendTimeProperty(out, "DTSTART", in, first, timed->timing.start);
    // An end equal to the start: an event with a time and no end lasts no time at all.
    if (lengthOf(timed->timing) != 0) {
      appendTimeProperty(out, "DTEND", in, first, timed->timing.start + lengthOf(timed->timing));
    }
    appendRule(out, rule);
    start = out.size();
    out += "SUMMARY:";
    appendEscapedText(out, timed->summary);
    endContentLine(out, start);
    if (!timed->place.empty()) {
      start = out.size();
      out += "LOCATION:";
      appendEscapedText(out, timed->place);
      endContentLine(out, start);
    }
    out += kWriterProperty;
    out += ':';
    out += program.name;
    out += "\r\nEND:VEVENT\r\n";
    return true;
  }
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
