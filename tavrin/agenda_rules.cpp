#include "tavrin/agenda_rules.h"

#include "core/reminders/reminder_line.h"
#include "core/text/text.h"

namespace pel {
namespace {

// 100 x month + day: how a dated or yearly key names a day.
double keyOf(const CalendarDate& date) { return 100.0 * date.month + date.day; }

}  // namespace

std::optional<AgendaLine> agendaLineFor(std::string_view record, const AgendaDays& days) {
  // The key and year are compared as the numeric values they read as, unrounded, so that a
  // retyped key such as "14.6" matches no day rather than a rounded one. Every record of the
  // file comes through here and few are shown, so the shown text is only made for those.
  const double key = reminder::keyValue(record);
  const double year = reminder::kindValue(record);
  const std::string_view kind = reminder::kindField(record);
  const auto shown = [record] { return reminder::shownText(record); };

  if (key == keyOf(days.selected) && year == days.selected.year) {
    return AgendaLine{AgendaRule::today, shown(), 4, true};
  }
  if (key == keyOf(days.next) && year == days.next.year) {
    return AgendaLine{AgendaRule::tomorrow, "Tomorrow " + shown(), 14, true};
  }
  if (key == keyOf(days.afterNext) && year == days.afterNext.year) {
    return AgendaLine{AgendaRule::comingUp, "Coming up " + text::left(record, 4) + shown(), 13, true};
  }
  if (key == days.selected.day && kind == reminder::kMonthly) {
    return AgendaLine{AgendaRule::monthly, shown(), 7, false};
  }
  if (key == keyOf(days.selected) && kind == reminder::kYearly) {
    return AgendaLine{AgendaRule::yearly, shown(), 7, false};
  }
  if (key == days.weekday && kind == reminder::kWeekly) {
    return AgendaLine{AgendaRule::weekly, shown(), 7, false};
  }
  return std::nullopt;
}

}  // namespace pel
