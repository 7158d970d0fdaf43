#include "core/sync/event_edit.h"

#include <algorithm>
#include <cstddef>

#include "core/calendar/calendar.h"
#include "core/ical/ical_text.h"
#include "core/reminders/reminder_line.h"
#include "core/text/text.h"

namespace pel::event_edit {
namespace {

// One content line of the text: where it starts and where the next one starts; `unfolded`
// joins its folded lines.
struct ContentLine {
  std::size_t start = 0;
  std::size_t next = 0;
  std::string unfolded;
  std::string_view lineEnd;  // "\r\n" or "\n" (or "" at the end of the text)

  // The property name, upper-cased, and the parameters as written (";TZID=Europe/Berlin").
  std::string name() const {
    std::string upper;
    for (const char c : unfolded.substr(0, unfolded.find_first_of(";:"))) {
      upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return upper;
  }
  std::size_t valueStart() const {
    bool quoted = false;
    for (std::size_t i = 0; i < unfolded.size(); ++i) {
      if (unfolded[i] == '"') quoted = !quoted;
      if (unfolded[i] == ':' && !quoted) return i + 1;
    }
    return unfolded.size();
  }
  std::string parameters() const {
    const std::size_t nameEnd = unfolded.find_first_of(";:");
    const std::size_t colon = valueStart();
    if (nameEnd == std::string::npos || colon == 0 || nameEnd >= colon - 1) return {};
    return unfolded.substr(nameEnd, colon - 1 - nameEnd);
  }
  std::string value() const { return unfolded.substr(valueStart()); }
};

std::vector<ContentLine> contentLines(std::string_view text) {
  std::vector<ContentLine> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    ContentLine line;
    line.start = at;
    for (;;) {
      const std::size_t feed = text.find('\n', at);
      const std::size_t physicalEnd = feed == std::string_view::npos ? text.size() : feed;
      const std::size_t valueEnd =
          physicalEnd > at && text[physicalEnd - 1] == '\r' ? physicalEnd - 1 : physicalEnd;
      line.unfolded.append(text.substr(at, valueEnd - at));
      line.lineEnd =
          text.substr(valueEnd, (feed == std::string_view::npos ? physicalEnd : feed + 1) - valueEnd);
      at = feed == std::string_view::npos ? text.size() : feed + 1;
      // A line that starts with a blank continues the one before it.
      if (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
        ++at;
        continue;
      }
      break;
    }
    line.next = at;
    lines.push_back(std::move(line));
  }
  return lines;
}

// The content lines of the event's own properties (not those of its alarms or other inner
// components): the first VEVENT without a RECURRENCE-ID.
struct EventLines {
  std::vector<const ContentLine*> properties;
  bool found = false;
};

EventLines mainEvent(const std::vector<ContentLine>& lines) {
  EventLines current;
  int depth = 0;  // inside the VEVENT: 1 for its own properties, more inside its components
  for (const ContentLine& line : lines) {
    const std::string name = line.name();
    const std::string value = line.value();
    if (depth == 0) {
      if (name == "BEGIN" && value == "VEVENT") {
        depth = 1;
        current = {};
      }
      continue;
    }
    if (name == "BEGIN") {
      ++depth;
    } else if (name == "END") {
      if (--depth == 0) {
        bool moved = false;
        for (const ContentLine* property : current.properties)
          moved = moved || property->name() == "RECURRENCE-ID";
        if (!moved) {
          current.found = true;
          return current;
        }
      }
    } else if (depth == 1) {
      current.properties.push_back(&line);
    }
  }
  return {};
}

const ContentLine* property(const EventLines& event, std::string_view name) {
  for (const ContentLine* line : event.properties) {
    if (line->name() == name) return line;
  }
  return nullptr;
}

// One content line as the file writes them: folded, with the line end the file uses.
std::string writtenLine(std::string_view content, std::string_view lineEnd) {
  std::string out;
  ical::detail::appendFoldedLine(out, content);
  if (lineEnd == "\n") {
    std::string plain;
    for (const char c : out) {
      if (c != '\r') plain += c;
    }
    return plain;
  }
  return out;
}

int number(std::string_view digits) {
  int value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

// "HH:MM " at the start of a reminder text: the minutes since midnight.
std::optional<int> typedTime(std::string_view text) {
  if (text.size() < 6 || text[2] != ':' || text[5] != ' ' || !pel::text::isDigits(text.substr(0, 2)) ||
      !pel::text::isDigits(text.substr(3, 2))) {
    return std::nullopt;
  }
  const int hour = number(text.substr(0, 2));
  const int minute = number(text.substr(3, 2));
  if (hour > 23 || minute > 59) return std::nullopt;
  return hour * 60 + minute;
}

// A DATE-TIME value "YYYYMMDDTHHMMSS[Z]" moved by `minutes` within its day; nothing when it is
// no such value or the move leaves the day.
std::optional<std::string> movedTime(const std::string& value, int minutes) {
  if (value.size() < 15 || value[8] != 'T' || !pel::text::isDigits(value.substr(9, 6))) return std::nullopt;
  const int now = number(value.substr(9, 2)) * 60 + number(value.substr(11, 2)) + minutes;
  if (now < 0 || now >= 24 * 60) return std::nullopt;
  std::string moved = value;
  moved[9] = static_cast<char>('0' + now / 60 / 10);
  moved[10] = static_cast<char>('0' + now / 60 % 10);
  moved[11] = static_cast<char>('0' + now % 60 / 10);
  moved[12] = static_cast<char>('0' + now % 60 % 10);
  return moved;
}

// The text with some content lines replaced (each by its new text, "" to drop it) and others
// put after a line; everything else as it was.
struct Replacement {
  const ContentLine* line;
  std::string text;
  bool after = false;  // put after `line` instead of replacing it
};

std::string replaced(std::string_view calendar, const std::vector<Replacement>& changes) {
  std::string out;
  std::size_t at = 0;
  for (const Replacement& change : changes) {
    const std::size_t from = change.after ? change.line->next : change.line->start;
    out.append(calendar.substr(at, from - at));
    out += change.text;
    at = change.line->next;
  }
  out.append(calendar.substr(at));
  return out;
}

}  // namespace

std::optional<LineDate> oneTimeDate(std::string_view line) {
  // Only the plain shape the writers give a dated line: four digits, a blank, four digits and
  // a blank before the text.
  if (line.size() < 10 || line[4] != ' ' || line[9] != ' ' || !pel::text::isDigits(line.substr(0, 4)) ||
      !pel::text::isDigits(reminder::kindField(line))) {
    return std::nullopt;
  }
  const reminder::Record record = reminder::parseRecord(line);
  const int key = static_cast<int>(record.key);
  const LineDate date{static_cast<int>(record.year), key / 100, key % 100};
  if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31) return std::nullopt;
  return date;
}

namespace {

// One EXDATE after the event's DTSTART, with its parameters, for the values `valuesOf` gives
// from the DTSTART's value (its time of day after 'T', or "" for a date).
template <typename Values>
std::optional<std::string> withExceptionLine(std::string_view calendar, const Values& valuesOf) {
  const std::vector<ContentLine> lines = contentLines(calendar);
  const EventLines event = mainEvent(lines);
  const ContentLine* start = event.found ? property(event, "DTSTART") : nullptr;
  if (start == nullptr || (property(event, "RRULE") == nullptr && property(event, "RDATE") == nullptr)) {
    return std::nullopt;
  }
  const std::string value = start->value();
  std::string parameters = start->parameters();
  std::string timeOfDay;
  if (value.size() == 8 && pel::text::isDigits(value)) {
    if (parameters.find("VALUE=DATE") == std::string::npos) parameters += ";VALUE=DATE";
  } else if (value.size() >= 15 && value[8] == 'T') {
    timeOfDay = value.substr(8);
  } else {
    return std::nullopt;
  }
  const std::optional<std::string> values = valuesOf(timeOfDay);
  if (!values) return std::nullopt;
  return replaced(calendar,
                  {{start, writtenLine("EXDATE" + parameters + ":" + *values, start->lineEnd), true}});
}

}  // namespace

std::optional<std::string> withExceptions(std::string_view calendar, const std::vector<LineDate>& dates) {
  if (dates.empty()) return std::string(calendar);
  return withExceptionLine(calendar, [&dates](const std::string& timeOfDay) -> std::optional<std::string> {
    std::string values;
    for (std::size_t i = 0; i < dates.size(); ++i) {
      if (i > 0) values += ',';
      ical::detail::appendDateValue(values, dates[i].year, dates[i].month, dates[i].day);
      values += timeOfDay;
    }
    return values;
  });
}

std::optional<std::string> withExceptionsAt(std::string_view calendar,
                                            const std::vector<std::string>& starts) {
  if (starts.empty()) return std::string(calendar);
  return withExceptionLine(calendar, [&starts](const std::string& timeOfDay) -> std::optional<std::string> {
    std::string values;
    for (const std::string& start : starts) {
      // In the DTSTART's own form: a date for a date, a time (UTC or not, as it is) for a time.
      if (start.size() != (timeOfDay.empty() ? 8 : 8 + timeOfDay.size()) ||
          !pel::text::isDigits(start.substr(0, 8)))
        return std::nullopt;
      if (!values.empty()) values += ',';
      values += start;
    }
    return values;
  });
}

std::optional<std::string> retyped(std::string_view calendar, std::string_view before,
                                   std::string_view after) {
  const std::vector<ContentLine> lines = contentLines(calendar);
  const EventLines event = mainEvent(lines);
  if (!event.found) return std::nullopt;
  const std::optional<int> timeBefore = typedTime(before);
  const std::optional<int> timeAfter = typedTime(after);
  std::string summaryBefore(before);
  std::string summaryAfter(after);
  std::vector<Replacement> changes;
  if (timeBefore) {
    // A timed event's text starts with its start time: the rest is its title.
    if (!timeAfter) return std::nullopt;
    summaryBefore = summaryBefore.substr(6);
    summaryAfter = summaryAfter.substr(6);
    if (*timeAfter != *timeBefore) {
      // Exceptions and moved occurrences name the old start times: such an event is not moved.
      if (property(event, "EXDATE") != nullptr || property(event, "RDATE") != nullptr) return std::nullopt;
      for (const char* name : {"DTSTART", "DTEND"}) {
        const ContentLine* time = property(event, name);
        if (time == nullptr) {
          if (std::string_view(name) == "DTSTART") return std::nullopt;
          continue;
        }
        const std::optional<std::string> moved = movedTime(time->value(), *timeAfter - *timeBefore);
        if (!moved) return std::nullopt;
        changes.push_back(
            {time, writtenLine(std::string(name) + time->parameters() + ":" + *moved, time->lineEnd)});
      }
    }
  }
  // The line of an event with a place ends with " @ " and the place: the title is what comes
  // before it. A place typed anew is the event's new LOCATION; a place left out keeps it.
  if (const ContentLine* location = property(event, "LOCATION")) {
    const std::size_t markBefore = summaryBefore.rfind(" @ ");
    if (markBefore != std::string::npos) {
      const std::string placeBefore = summaryBefore.substr(markBefore + 3);
      summaryBefore.resize(markBefore);
      const std::size_t markAfter = summaryAfter.rfind(" @ ");
      if (markAfter != std::string::npos) {
        const std::string placeAfter = summaryAfter.substr(markAfter + 3);
        summaryAfter.resize(markAfter);
        if (placeAfter != placeBefore) {
          std::string content = "LOCATION" + location->parameters() + ":";
          ical::detail::appendEscapedText(content, placeAfter);
          changes.push_back({location, writtenLine(content, location->lineEnd)});
        }
      }
    }
  }
  if (summaryAfter != summaryBefore) {
    const ContentLine* summary = property(event, "SUMMARY");
    std::string content = "SUMMARY" + (summary != nullptr ? summary->parameters() : std::string()) + ":";
    ical::detail::appendEscapedText(content, summaryAfter);
    if (summary != nullptr) {
      changes.push_back({summary, writtenLine(content, summary->lineEnd)});
    } else {
      const ContentLine* start = property(event, "DTSTART");
      if (start == nullptr) return std::nullopt;
      changes.push_back({start, writtenLine(content, start->lineEnd), true});
    }
  }
  if (changes.empty()) return std::nullopt;
  // The changes in the order of the text.
  std::sort(changes.begin(), changes.end(), [](const Replacement& a, const Replacement& b) {
    return (a.after ? a.line->next : a.line->start) < (b.after ? b.line->next : b.line->start);
  });
  return replaced(calendar, changes);
}

namespace {

// Where the event's own VEVENT (the first that is no moved occurrence) begins and where the
// text after its END line starts; nothing when there is none.
std::optional<std::pair<std::size_t, std::size_t>> mainEventSpan(const std::vector<ContentLine>& lines) {
  std::size_t begin = 0;
  int depth = 0;
  bool moved = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string name = lines[i].name();
    if (depth == 0) {
      if (name == "BEGIN" && lines[i].value() == "VEVENT") {
        depth = 1;
        begin = i;
        moved = false;
      }
      continue;
    }
    if (name == "BEGIN") {
      ++depth;
    } else if (name == "END") {
      if (--depth == 0 && !moved) return std::pair{begin, i};
    } else if (depth == 1 && name == "RECURRENCE-ID") {
      moved = true;
    }
  }
  return std::nullopt;
}

// The day of "YYYYMMDD..." as days from 1970; nothing for no such value.
std::optional<long long> dayOf(std::string_view value) {
  if (value.size() < 8 || !pel::text::isDigits(value.substr(0, 8))) return std::nullopt;
  const int year = number(value.substr(0, 4));
  const int month = number(value.substr(4, 2));
  const int day = number(value.substr(6, 2));
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  return daysFromCivil({year, month, day});
}

// `value` ("YYYYMMDD..." ) moved by `days`, the rest of it as it was.
std::string movedByDays(std::string_view value, long long days) {
  const CivilDate date = civilFromDays(*dayOf(value) + days);
  std::string moved;
  ical::detail::appendDateValue(moved, static_cast<int>(date.year), date.month, date.day);
  return moved + std::string(value.substr(8));
}

}  // namespace

std::optional<std::string> withMovedOccurrence(std::string_view calendar, std::string_view occurrence,
                                               std::string_view before, std::string_view after) {
  const std::vector<ContentLine> lines = contentLines(calendar);
  const auto span = mainEventSpan(lines);
  if (!span) return std::nullopt;
  const ContentLine* start = nullptr;
  bool recurs = false;
  for (std::size_t i = span->first + 1; i < span->second; ++i) {
    const std::string name = lines[i].name();
    if (name == "DTSTART" && start == nullptr) start = &lines[i];
    recurs = recurs || name == "RRULE" || name == "RDATE";
  }
  if (start == nullptr || !recurs) return std::nullopt;
  // The occurrence in the start's own form, at the start's time of day: the rule moved it by
  // whole days, which the end moves by too.
  const std::string startValue = start->value();
  const std::optional<long long> startDay = dayOf(startValue);
  const std::optional<long long> occurrenceDay = dayOf(occurrence);
  if (!startDay || !occurrenceDay || occurrence.size() != startValue.size() ||
      occurrence.substr(8) != std::string_view(startValue).substr(8)) {
    return std::nullopt;
  }
  const long long days = *occurrenceDay - *startDay;
  // The occurrence's own event: the event's lines but its rule and exceptions, at the
  // occurrence's day, named by the RECURRENCE-ID, its inner components (alarms) as they are.
  std::string own;
  int depth = 0;
  for (std::size_t i = span->first; i <= span->second; ++i) {
    const ContentLine& line = lines[i];
    const std::string name = line.name();
    const std::string_view written = calendar.substr(line.start, line.next - line.start);
    if (i > span->first && i < span->second) {
      if (name == "BEGIN") ++depth;
      if (name == "END") --depth;
    }
    if (depth == 0 && i > span->first && i < span->second) {
      if (name == "RRULE" || name == "RDATE" || name == "EXDATE" || name == "EXRULE" ||
          name == "RECURRENCE-ID")
        continue;
      if (name == "DTSTART" && &line == start) {
        own += writtenLine("DTSTART" + line.parameters() + ":" + std::string(occurrence), line.lineEnd);
        continue;
      }
      if (name == "DTEND") {
        if (!dayOf(line.value())) return std::nullopt;
        own += writtenLine("DTEND" + line.parameters() + ":" + movedByDays(line.value(), days), line.lineEnd);
        continue;
      }
    }
    own += written;
    // The RECURRENCE-ID first among its properties, where a reader looks for it.
    if (i == span->first) {
      own += writtenLine("RECURRENCE-ID" + start->parameters() + ":" + std::string(occurrence), line.lineEnd);
    }
  }
  // The new title (and time) as a retyped event of its own. retyped() works on an event that
  // is no moved occurrence: it is given the occurrence without its RECURRENCE-ID line.
  const std::size_t idStart = own.find("RECURRENCE-ID");
  const std::size_t idEnd = own.find('\n', idStart) + 1;
  const std::string idLine = own.substr(idStart, idEnd - idStart);
  own.erase(idStart, idEnd - idStart);
  std::optional<std::string> changed = retyped(own, before, after);
  if (!changed) return std::nullopt;
  changed->insert(changed->find('\n') + 1, idLine);
  std::string out(calendar.substr(0, lines[span->second].next));
  // After an END:VEVENT that ends the text without a line end, the new event starts a line.
  if (!out.empty() && out.back() != '\n')
    out += lines[span->second].lineEnd.empty() ? "\r\n" : std::string(lines[span->second].lineEnd);
  out += *changed;
  out.append(calendar.substr(lines[span->second].next));
  return out;
}

}  // namespace pel::event_edit
