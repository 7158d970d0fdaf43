#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pel {

// The date a reminder record is judged against, with the weekday of its month's first day
// as month facts give it (0 = Monday).
struct ReminderDay {
  int year = 0;
  int month = 0;
  int day = 0;
  int weekdayOfFirst = 0;
};

enum class ReminderRule { daily, dated, monthly, yearly, weekly };

// One rule that holds for a record: what to print and whether in the dated highlight.
struct ReminderListing {
  ReminderRule rule = ReminderRule::daily;
  std::string shown;  // the record from its 10th character on
  bool highlighted = false;
};

// Which rules hold for a record. They look at its first nine characters only (the date key
// and the kind field), so a scan can judge a record before it reads the rest.
struct DueRules {
  bool daily = false;
  bool dated = false;
  bool monthly = false;
  bool yearly = false;
  bool weekly = false;

  bool any() const { return daily || dated || monthly || yearly || weekly; }
  bool operator==(const DueRules&) const = default;
};
DueRules dueRulesOf(std::string_view record, const ReminderDay& day);

// The rules that hold for one record read from the reminder file, in the order they are
// tried: daily, dated, monthly, yearly, weekly. Any text is a record; one that fits no rule
// gives none. Never throws.
std::vector<ReminderListing> remindersDue(std::string_view record, const ReminderDay& day);

}  // namespace pel
