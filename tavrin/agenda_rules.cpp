/*
 * Finds the one rule of tavrin's summary that a reminder record fits and builds the line printed
 * for it. agendaLineFor looks at three days and dayItselfLineFor at one; both parse the record,
 * choose a rule and hand it to lineFor. SummaryRules answers only whether a rule fits, going
 * through the same agendaRuleFor behind a quick key filter.
 */
#include "tavrin/agenda_rules.h"

#include "core/text/text.h"

namespace pel {
namespace {

using reminder::Kind;

constexpr int kWeekdays = 7;

// The days after the selected date are only asked about their dated lines; their weekday is
// given for what it is all the same.
reminder::DayKeys laterDayKeys(const CalendarDate& date, const AgendaDays& days, int daysAhead) {
  // The remainder carries the weekday over the week's end: from Saturday, 6, two days ahead is (6
  // + 2) % 7 = 1, Monday.
  return dayKeysOf(date, (days.weekday + daysAhead) % kWeekdays);
}

// The rules for the day itself, after its dated rule: the record's own periodic kind.
std::optional<AgendaRule> periodicRuleFor(const reminder::Record& record, const reminder::DayKeys& day) {
  // Both callers have tried the dated rule by now, and daily records are turned away before
  // ruleHolds is asked about them.
  if (record.kind == Kind::dated || record.kind == Kind::daily) return std::nullopt;
  if (!reminder::ruleHolds(record.kind, record, day)) return std::nullopt;
  return AgendaRule{record.kind, 0};
}

std::optional<AgendaRule> dayItselfRuleFor(const reminder::Record& record, const reminder::DayKeys& day) {
  if (reminder::ruleHolds(Kind::dated, record, day)) return AgendaRule{Kind::dated, 0};
  return periodicRuleFor(record, day);
}

// Few records are shown, so the shown text is only made for those.
AgendaLine lineFor(std::string_view record, const reminder::Record& parsed, AgendaRule rule) {
  const std::string shown(record.substr(parsed.textStart));
  if (rule.kind != Kind::dated) return AgendaLine{rule, shown, 7, false};
  switch (rule.daysAhead) {
    case 0:
      return AgendaLine{rule, shown, 4, true};
    case 1:
      return AgendaLine{rule, "Tomorrow " + shown, 14, true};
    // agendaRuleFor gives 0, 1 or 2, so this is the day after tomorrow. The record's first four
    // characters go in front of its text with no blank added: "1105" gives "Coming up 1105" and
    // then the text.
    default:
      return AgendaLine{rule, "Coming up " + text::left(record, 4) + shown, 13, true};
  }
}

}  // namespace

std::optional<AgendaRule> agendaRuleFor(const reminder::Record& record, const AgendaDays& days) {
  const reminder::DayKeys selected = dayKeysOf(days.selected, days.weekday);
  // The first match ends the search, so a record gives at most one line and the nearest day wins.
  // Periodic kinds are asked about the selected day alone: a weekly reminder for tomorrow is not
  // announced today.
  if (reminder::ruleHolds(Kind::dated, record, selected)) return AgendaRule{Kind::dated, 0};
  if (reminder::ruleHolds(Kind::dated, record, laterDayKeys(days.next, days, 1)))
    return AgendaRule{Kind::dated, 1};
  if (reminder::ruleHolds(Kind::dated, record, laterDayKeys(days.afterNext, days, 2)))
    return AgendaRule{Kind::dated, 2};
  return periodicRuleFor(record, selected);
}

// The filter and days_ must describe the same three days, because a record the filter rejects
// never reaches agendaRuleFor.
SummaryRules::SummaryRules(const AgendaDays& days)
    : days_(days),
      keys_(dayKeysOf(days.selected, days.weekday),
            {laterDayKeys(days.next, days, 1), laterDayKeys(days.afterNext, days, 2)}) {}

bool SummaryRules::anyRuleFits(std::string_view record) const {
  return agendaRuleFor(reminder::parseRecord(record), days_).has_value();
}

std::optional<AgendaLine> agendaLineFor(std::string_view record, const AgendaDays& days) {
  const reminder::Record parsed = reminder::parseRecord(record);
  const std::optional<AgendaRule> rule = agendaRuleFor(parsed, days);
  if (!rule) return std::nullopt;
  return lineFor(record, parsed, *rule);
}

std::optional<AgendaLine> dayItselfLineFor(std::string_view record, const CalendarDate& day, int weekday) {
  const reminder::Record parsed = reminder::parseRecord(record);
  const std::optional<AgendaRule> rule = dayItselfRuleFor(parsed, dayKeysOf(day, weekday));
  if (!rule) return std::nullopt;
  return lineFor(record, parsed, *rule);
}

}  // namespace pel
