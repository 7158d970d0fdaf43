#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/calendar/calendar.h"
#include "core/reminders/due_rule.h"
#include "core/reminders/key_filter.h"
#include "core/reminders/reminder_line.h"

namespace pel {

// The days a summary looks at: the selected date, the two days after it and the selected
// date's Sunday-based weekday.
struct AgendaDays {
  CalendarDate selected;
  CalendarDate next;
  CalendarDate afterNext;
  int weekday = 0;
};

// The rule a record fits: its kind and, for a dated record, the day of the summary it falls on
// (0 the selected date, "today"; 1 the next day, "tomorrow"; 2 the day after, "coming up").
struct AgendaRule {
  reminder::Kind kind = reminder::Kind::dated;
  int daysAhead = 0;
  bool operator==(const AgendaRule&) const = default;
};

// The six rules by their names.
namespace agenda_rule {
inline constexpr AgendaRule today{reminder::Kind::dated, 0};
inline constexpr AgendaRule tomorrow{reminder::Kind::dated, 1};
inline constexpr AgendaRule comingUp{reminder::Kind::dated, 2};
inline constexpr AgendaRule monthly{reminder::Kind::monthly, 0};
inline constexpr AgendaRule yearly{reminder::Kind::yearly, 0};
inline constexpr AgendaRule weekly{reminder::Kind::weekly, 0};
}  // namespace agenda_rule

// The numbers of a day the rules compare a record with; `weekday` from Sunday.
constexpr reminder::DayKeys dayKeysOf(const CalendarDate& date, int weekday) {
  return reminder::dayKeysOf(date.year, date.month, date.day, weekday);
}

// One line the summary prints for a record.
struct AgendaLine {
  AgendaRule rule;
  std::string text;
  int colour = 7;
  // Dated lines (today, tomorrow, coming up) count towards the "more" pause.
  bool dated = false;
};

// The rule a record fits first, if any: today, tomorrow, coming up, then the record's own
// periodic kind on the selected date (tavrin keeps no daily lines, so the daily rule is never
// asked). It looks at the date key and the kind field only, so a scan can judge a record from
// its first nine characters before it reads the rest.
std::optional<AgendaRule> agendaRuleFor(const reminder::Record& record, const AgendaDays& days);

// The summary's rules, set up once for a scan that judges every record of the file.
class SummaryRules {
 public:
  explicit SummaryRules(const AgendaDays& days);

  // agendaRuleFor(record, days).has_value(). Every rule compares the key, and nearly every
  // record of a large file has a key naming none of the three days, the day of the month or the
  // weekday: it is passed over at once.
  bool anyFits(std::string_view record) const { return keys_.mayName(record) && anyRuleFits(record); }

 private:
  // Out of line, so that the quick test above stays small where every record passes.
  bool anyRuleFits(std::string_view record) const;

  AgendaDays days_;
  reminder::KeyFilter keys_;
};

// The line a record of the reminder file gives, tested against the rules in order; nothing
// for a record no rule fits (daily lines, marked lines, empty or malformed records). Any
// text at all is accepted.
std::optional<AgendaLine> agendaLineFor(std::string_view record, const AgendaDays& days);

// The rules for the day itself, without tomorrow and coming up: today (a dated record of
// `day`), monthly, yearly and weekly (`weekday` from Sunday). What the summary lists for a
// record on its selected date, and what the plain agenda lists.
std::optional<AgendaLine> dayItselfLineFor(std::string_view record, const CalendarDate& day, int weekday);

}  // namespace pel
