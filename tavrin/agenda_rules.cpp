#include "tavrin/agenda_rules.h"

#include "core/reminders/reminder_line.h"
#include "core/text/text.h"

namespace pel {
namespace {

// 100 x month + day: how a dated or yearly key names a day.
double keyOf(const CalendarDate& date) { return 100.0 * date.month + date.day; }

// A record's date key and kind field, read once for all the rules.
struct RecordFields {
  std::string_view record;
  double key = 0;
  std::string_view kind;
};

RecordFields fieldsOf(std::string_view record) {
  // The key and year are compared as the numeric values they read as, unrounded, so that a
  // retyped key such as "14.6" matches no day rather than a rounded one.
  return RecordFields{record, reminder::keyValue(record), reminder::kindField(record)};
}

// Every record of the file comes through here and few are shown, so the shown text (and the
// year value) is only made for those that get that far.
std::optional<AgendaLine> dayItselfLine(const RecordFields& fields, const CalendarDate& day, int weekday) {
  const auto shown = [&fields] { return reminder::shownText(fields.record); };
  if (fields.key == keyOf(day) && reminder::kindValue(fields.record) == day.year) {
    return AgendaLine{AgendaRule::today, shown(), 4, true};
  }
  if (fields.key == day.day && fields.kind == reminder::kMonthly) {
    return AgendaLine{AgendaRule::monthly, shown(), 7, false};
  }
  if (fields.key == keyOf(day) && fields.kind == reminder::kYearly) {
    return AgendaLine{AgendaRule::yearly, shown(), 7, false};
  }
  if (fields.key == weekday && fields.kind == reminder::kWeekly) {
    return AgendaLine{AgendaRule::weekly, shown(), 7, false};
  }
  return std::nullopt;
}

}  // namespace

std::optional<AgendaLine> dayItselfLineFor(std::string_view record, const CalendarDate& day, int weekday) {
  return dayItselfLine(fieldsOf(record), day, weekday);
}

std::optional<AgendaLine> agendaLineFor(std::string_view record, const AgendaDays& days) {
  // A record fits at most one rule: the monthly, yearly and weekly ones need a kind code,
  // whose year value is 0, and the dated ones a year from 1900 on, each for a different day.
  // So trying the day's own rules first gives what trying them in the table's order gives.
  const RecordFields fields = fieldsOf(record);
  if (auto line = dayItselfLine(fields, days.selected, days.weekday)) return line;
  const bool keyedForNext = fields.key == keyOf(days.next);
  const bool keyedForAfterNext = fields.key == keyOf(days.afterNext);
  if (!keyedForNext && !keyedForAfterNext) return std::nullopt;
  const double year = reminder::kindValue(record);
  const auto shown = [record] { return reminder::shownText(record); };
  if (keyedForNext && year == days.next.year) {
    return AgendaLine{AgendaRule::tomorrow, "Tomorrow " + shown(), 14, true};
  }
  if (keyedForAfterNext && year == days.afterNext.year) {
    return AgendaLine{AgendaRule::comingUp, "Coming up " + text::left(record, 4) + shown(), 13, true};
  }
  return std::nullopt;
}

}  // namespace pel
