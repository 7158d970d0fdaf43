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

// The rules that hold for one record read from the reminder file, in the order they are
// tried: daily, dated, monthly, yearly, weekly. Any text is a record; one that fits no rule
// gives none. Never throws.
std::vector<ReminderListing> remindersDue(std::string_view record, const ReminderDay& day);

}  // namespace pel
