#include "pelmark/reminder_rules.h"

#include "core/reminders/reminder_line.h"

namespace pel {

namespace {

// Weekly date keys count from Sunday while month facts count from Monday: the first of the
// month being weekday w from Monday makes day d weekday (w + d) mod 7 from Sunday.
int sundayWeekdayOf(const ReminderDay& day) { return (day.weekdayOfFirst + day.day) % 7; }

// How a dated or yearly key names the day.
int monthAndDayOf(const ReminderDay& day) { return 100 * day.month + day.day; }

}  // namespace

DueRules dueRulesOf(std::string_view record, const ReminderDay& day) {
  const double key = reminder::keyValue(record);
  // Every record of the file is judged here, so the kind is looked at where it lies.
  const std::string_view kind = reminder::kindField(record);
  const int monthAndDay = monthAndDayOf(day);
  DueRules rules;
  rules.daily = kind == reminder::kDaily;
  rules.dated = key == monthAndDay && reminder::kindValue(record) == day.year;
  rules.monthly = key == day.day && kind == reminder::kMonthly;
  rules.yearly = key == monthAndDay && kind == reminder::kYearly;
  rules.weekly = key == sundayWeekdayOf(day) && kind == reminder::kWeekly;
  return rules;
}

// The keys the dated, yearly, monthly and weekly rules compare.
DayRules::DayRules(const ReminderDay& day)
    : day_(day), keys_{monthAndDayOf(day), day.day, sundayWeekdayOf(day)} {}

std::vector<ReminderListing> remindersDue(std::string_view record, const ReminderDay& day) {
  const DueRules rules = dueRulesOf(record, day);
  std::vector<ReminderListing> due;
  const auto addIf = [&](bool holds, ReminderRule rule, bool highlighted) {
    if (holds) due.push_back(ReminderListing{rule, reminder::shownText(record), highlighted});
  };
  addIf(rules.daily, ReminderRule::daily, false);
  addIf(rules.dated, ReminderRule::dated, true);
  addIf(rules.monthly, ReminderRule::monthly, false);
  addIf(rules.yearly, ReminderRule::yearly, false);
  addIf(rules.weekly, ReminderRule::weekly, false);
  return due;
}

}  // namespace pel
