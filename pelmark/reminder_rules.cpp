#include "pelmark/reminder_rules.h"

#include "core/reminders/reminder_line.h"

namespace pel {

namespace {

// Weekly date keys count from Sunday while month facts count from Monday: the first of the
// month being weekday w from Monday makes day d weekday (w + d) mod 7 from Sunday.
int sundayWeekdayOf(const ReminderDay& day) { return (day.weekdayOfFirst + day.day) % 7; }

}  // namespace

std::vector<ReminderListing> remindersDue(std::string_view record, const ReminderDay& day) {
  const double key = reminder::keyValue(record);
  // Every record of the file is judged here, so the kind is looked at where it lies.
  const std::string_view kind = reminder::kindField(record);
  const int monthAndDay = 100 * day.month + day.day;

  std::vector<ReminderListing> due;
  const auto add = [&](ReminderRule rule, bool highlighted) {
    due.push_back(ReminderListing{rule, reminder::shownText(record), highlighted});
  };
  if (kind == reminder::kDaily) add(ReminderRule::daily, false);
  if (key == monthAndDay && reminder::kindValue(record) == day.year) add(ReminderRule::dated, true);
  if (key == day.day && kind == reminder::kMonthly) add(ReminderRule::monthly, false);
  if (key == monthAndDay && kind == reminder::kYearly) add(ReminderRule::yearly, false);
  if (key == sundayWeekdayOf(day) && kind == reminder::kWeekly) add(ReminderRule::weekly, false);
  return due;
}

}  // namespace pel
