#include "tavrin/agenda_rules.h"

#include "core/reminders/reminder_line.h"
#include "core/text/text.h"

namespace pel {
namespace {

// 100 x month + day: how a dated or yearly key names a day.
int keyOf(const CalendarDate& date) { return 100 * date.month + date.day; }

// The key and year are compared as the numeric values they read as, unrounded, so that a
// retyped key such as "14.6" matches no day rather than a rounded one. Every record of the
// file is judged here and the key rules out nearly all of them, so the kind field is only read
// for a record whose key names one of the days.
bool datedFor(std::string_view record, double key, const CalendarDate& day) {
  return key == keyOf(day) && reminder::kindValue(record) == day.year;
}

std::optional<AgendaRule> periodicRuleFor(std::string_view record, double key, const CalendarDate& day,
                                          int weekday) {
  const auto ofKind = [record](std::string_view kind) { return reminder::kindField(record) == kind; };
  if (key == day.day && ofKind(reminder::kMonthly)) return AgendaRule::monthly;
  if (key == keyOf(day) && ofKind(reminder::kYearly)) return AgendaRule::yearly;
  if (key == weekday && ofKind(reminder::kWeekly)) return AgendaRule::weekly;
  return std::nullopt;
}

// Few records are shown, so the shown text is only made for those.
AgendaLine lineFor(std::string_view record, AgendaRule rule) {
  const std::string shown = reminder::shownText(record);
  switch (rule) {
    case AgendaRule::today:
      return AgendaLine{rule, shown, 4, true};
    case AgendaRule::tomorrow:
      return AgendaLine{rule, "Tomorrow " + shown, 14, true};
    case AgendaRule::comingUp:
      return AgendaLine{rule, "Coming up " + text::left(record, 4) + shown, 13, true};
    case AgendaRule::monthly:
    case AgendaRule::yearly:
    case AgendaRule::weekly:
      break;
  }
  return AgendaLine{rule, shown, 7, false};
}

std::optional<AgendaRule> dayItselfRuleFor(std::string_view record, const CalendarDate& day, int weekday) {
  const double key = reminder::keyValue(record);
  if (datedFor(record, key, day)) return AgendaRule::today;
  return periodicRuleFor(record, key, day, weekday);
}

}  // namespace

std::optional<AgendaRule> agendaRuleFor(std::string_view record, const AgendaDays& days) {
  const double key = reminder::keyValue(record);
  if (datedFor(record, key, days.selected)) return AgendaRule::today;
  if (datedFor(record, key, days.next)) return AgendaRule::tomorrow;
  if (datedFor(record, key, days.afterNext)) return AgendaRule::comingUp;
  return periodicRuleFor(record, key, days.selected, days.weekday);
}

SummaryRules::SummaryRules(const AgendaDays& days)
    : days_(days),
      keys_{keyOf(days.selected), keyOf(days.next), keyOf(days.afterNext), days.selected.day, days.weekday} {}

std::optional<AgendaLine> agendaLineFor(std::string_view record, const AgendaDays& days) {
  const std::optional<AgendaRule> rule = agendaRuleFor(record, days);
  if (!rule) return std::nullopt;
  return lineFor(record, *rule);
}

std::optional<AgendaLine> dayItselfLineFor(std::string_view record, const CalendarDate& day, int weekday) {
  const std::optional<AgendaRule> rule = dayItselfRuleFor(record, day, weekday);
  if (!rule) return std::nullopt;
  return lineFor(record, *rule);
}

}  // namespace pel
