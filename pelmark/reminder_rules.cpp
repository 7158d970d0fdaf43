#include "pelmark/reminder_rules.h"

namespace pel {

DueRules dueRulesOf(const reminder::Record& record, const ReminderDay& day) {
  using reminder::Kind;
  const reminder::DayKeys keys = dayKeysOf(day);
  DueRules rules;
  rules.daily = reminder::ruleHolds(Kind::daily, record, keys);
  rules.dated = reminder::ruleHolds(Kind::dated, record, keys);
  rules.monthly = reminder::ruleHolds(Kind::monthly, record, keys);
  rules.yearly = reminder::ruleHolds(Kind::yearly, record, keys);
  rules.weekly = reminder::ruleHolds(Kind::weekly, record, keys);
  return rules;
}

DayRules::DayRules(const ReminderDay& day) : day_(dayKeysOf(day)), keys_(day_) {}

bool DayRules::anyRuleHolds(std::string_view record) const {
  return reminder::dueOn(reminder::parseRecord(record), day_, true);
}

std::vector<ReminderListing> remindersDue(std::string_view record, const ReminderDay& day) {
  using reminder::Kind;
  const reminder::Record parsed = reminder::parseRecord(record);
  const DueRules rules = dueRulesOf(parsed, day);
  std::vector<ReminderListing> due;
  const auto addIf = [&](bool holds, Kind rule, bool highlighted) {
    if (holds)
      due.push_back(ReminderListing{rule, std::string(record.substr(parsed.textStart)), highlighted});
  };
  addIf(rules.daily, Kind::daily, false);
  addIf(rules.dated, Kind::dated, true);
  addIf(rules.monthly, Kind::monthly, false);
  addIf(rules.yearly, Kind::yearly, false);
  addIf(rules.weekly, Kind::weekly, false);
  return due;
}

}  // namespace pel
