#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/calendar/calendar.h"
#include "core/reminders/key_filter.h"

namespace pel {

// The days a summary looks at: the selected date, the two days after it and the selected
// date's Sunday-based weekday.
struct AgendaDays {
  CalendarDate selected;
  CalendarDate next;
  CalendarDate afterNext;
  int weekday = 0;
};

enum class AgendaRule { today, tomorrow, comingUp, monthly, yearly, weekly };

// One line the summary prints for a record.
struct AgendaLine {
  AgendaRule rule = AgendaRule::today;
  std::string text;
  int colour = 7;
  // Dated lines (today, tomorrow, coming up) count towards the "more" pause.
  bool dated = false;
};

// The rule a record fits first, if any. It looks at the record's first nine characters only
// (the date key and the kind field), so a scan can judge a record before it reads the rest.
std::optional<AgendaRule> agendaRuleFor(std::string_view record, const AgendaDays& days);

// The summary's rules, set up once for a scan that judges every record of the file.
class SummaryRules {
 public:
  explicit SummaryRules(const AgendaDays& days);

  // agendaRuleFor(record, days).has_value(). Every rule compares the key, and nearly every
  // record of a large file has a key naming none of the three days, the day of the month or the
  // weekday: it is passed over at once.
  bool anyFits(std::string_view record) const {
    return keys_.mayName(record) && agendaRuleFor(record, days_).has_value();
  }

 private:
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
