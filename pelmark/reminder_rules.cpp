/*
 * Judges one reminder record against one day. The listing and the scan compare a record's parsed
 * fields with the same day keys; the listing then copies the record's text for each rule that
 * holds, while the scan stops at yes or no.
 */
#include "pelmark/reminder_rules.h"

#include <utility>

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

// day_ is declared ahead of keys_, so it is already set when the filter is built from it. Swapping
// the two members would build the filter from an unset day.
DayRules::DayRules(const ReminderDay& day) : day_(dayKeysOf(day)), keys_(day_) {}

bool DayRules::anyRuleHolds(std::string_view record) const {
  return reminder::dueOn(reminder::parseRecord(record), day_, true);
}

std::vector<ReminderListing> remindersDue(std::string_view record, const ReminderDay& day) {
  using reminder::Kind;
  const reminder::Record parsed = reminder::parseRecord(record);
  const DueRules rules = dueRulesOf(parsed, day);
  std::vector<ReminderListing> due;
  // Leaves before any text is copied, as a scan may pass many records that fit nothing.
  if (!rules.any()) return due;
  const std::string_view shown = record.substr(parsed.textStart);
  for (const auto& [holds, rule] :
       {std::pair{rules.daily, Kind::daily}, std::pair{rules.dated, Kind::dated},
        std::pair{rules.monthly, Kind::monthly}, std::pair{rules.yearly, Kind::yearly},
        std::pair{rules.weekly, Kind::weekly}}) {
    if (holds) due.push_back(ReminderListing{rule, std::string(shown), rule == Kind::dated});
  }
  return due;
}

}  // namespace pel
