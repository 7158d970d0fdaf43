#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/reminders/due_rule.h"
#include "core/reminders/key_filter.h"
#include "core/reminders/reminder_line.h"

namespace pel {

// The date a reminder record is judged against, with the weekday of its month's first day
// as month facts give it (0 = Monday).
struct ReminderDay {
  int year = 0;
  int month = 0;
  int day = 0;
  int weekdayOfFirst = 0;
};

// The numbers of the day the rules compare the record with.
constexpr reminder::DayKeys dayKeysOf(const ReminderDay& day) {
  return reminder::dayKeysFromMondayFirst(day.year, day.month, day.day, day.weekdayOfFirst);
}

// One rule that holds for a record: what to print and whether in the dated highlight.
struct ReminderListing {
  reminder::Kind rule = reminder::Kind::daily;
  std::string shown;  // the record from its 10th character on
  bool highlighted = false;
};

// Which rules hold for a record. They look at its date key and kind field only, so a scan can
// judge a record from its first nine characters before it reads the rest.
struct DueRules {
  bool daily = false;
  bool dated = false;
  bool monthly = false;
  bool yearly = false;
  bool weekly = false;

  bool any() const { return daily || dated || monthly || yearly || weekly; }
  bool operator==(const DueRules&) const = default;
};
DueRules dueRulesOf(const reminder::Record& record, const ReminderDay& day);

// The rules of one day, set up once for a scan that judges every record of the file.
class DayRules {
 public:
  explicit DayRules(const ReminderDay& day);

  // dueRulesOf(record, day).any(). A record whose key names none of the day's keys can only be
  // a daily one, and nearly every record of a large file is such a record: it is told from its
  // kind at once.
  bool anyDue(std::string_view record) const {
    if (!keys_.mayName(record)) return reminder::kindField(record) == reminder::kDaily;
    return anyRuleHolds(record);
  }

 private:
  // Out of line, so that the quick test above stays small where every record passes.
  bool anyRuleHolds(std::string_view record) const;

  reminder::DayKeys day_;
  reminder::KeyFilter keys_;
};

// The rules that hold for one record read from the reminder file, in the order they are
// tried: daily, dated, monthly, yearly, weekly. Any text is a record; one that fits no rule
// gives none. Never throws.
std::vector<ReminderListing> remindersDue(std::string_view record, const ReminderDay& day);

}  // namespace pel
