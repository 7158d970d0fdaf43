#include "tavrin/agenda_rules.h"

#include "core/reminders/reminder_line.h"
#include "core/text/text.h"

namespace pel {
namespace {

// 100 x month + day: how a dated or yearly key names a day.
double keyOf(const CalendarDate& date) { return 100.0 * date.month + date.day; }

}  // namespace

std::optional<AgendaRule> agendaRuleFor(std::string_view record, const AgendaDays& days) {
  // The key and year are compared as the numeric values they read as, unrounded, so that a
  // retyped key such as "14.6" matches no day rather than a rounded one. Every record of the
  // file is judged here and the key rules out nearly all of them, so the kind field is only
  // read for a record whose key names one of the days.
  const double key = reminder::keyValue(record);
  const auto inYear = [record](int year) { return reminder::kindValue(record) == year; };
  const auto ofKind = [record](std::string_view kind) { return reminder::kindField(record) == kind; };
  if (key == keyOf(days.selected) && inYear(days.selected.year)) return AgendaRule::today;
  if (key == keyOf(days.next) && inYear(days.next.year)) return AgendaRule::tomorrow;
  if (key == keyOf(days.afterNext) && inYear(days.afterNext.year)) return AgendaRule::comingUp;
  if (key == days.selected.day && ofKind(reminder::kMonthly)) return AgendaRule::monthly;
  if (key == keyOf(days.selected) && ofKind(reminder::kYearly)) return AgendaRule::yearly;
  if (key == days.weekday && ofKind(reminder::kWeekly)) return AgendaRule::weekly;
  return std::nullopt;
}

std::optional<AgendaLine> agendaLineFor(std::string_view record, const AgendaDays& days) {
  // Every record of the file comes through here and few are shown, so the shown text is only
  // made for those.
  const std::optional<AgendaRule> rule = agendaRuleFor(record, days);
  if (!rule) return std::nullopt;
  const std::string shown = reminder::shownText(record);
  switch (*rule) {
    case AgendaRule::today:
      return AgendaLine{*rule, shown, 4, true};
    case AgendaRule::tomorrow:
      return AgendaLine{*rule, "Tomorrow " + shown, 14, true};
    case AgendaRule::comingUp:
      return AgendaLine{*rule, "Coming up " + text::left(record, 4) + shown, 13, true};
    case AgendaRule::monthly:
    case AgendaRule::yearly:
    case AgendaRule::weekly:
      break;
  }
  return AgendaLine{*rule, shown, 7, false};
}

}  // namespace pel
