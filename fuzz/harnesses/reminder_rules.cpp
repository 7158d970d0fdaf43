// The reminder rules of both programs, for any record: they never throw, what they print is
// the record from its 10th character on (behind the agenda's own prefixes), which rules hold
// follows from the record's first nine characters alone (the scans judge records by them, and
// their quick judgement of those characters agrees with the rules),
// each rule is listed at most once and in order, a record with a mark in front is due on no date, and on
// a date both programs can show, the two agree on the periodic kinds and on a dated record.
//
// The dates tried are the one the record's own key and year name (so that the rules hold
// often) and a few fixed ones.
#include "pelmark/reminder_rules.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/calendar/calendar.h"
#include "core/reminders/reminder_line.h"
#include "core/text/text.h"
#include "fuzz/support/fuzz_input.h"
#include "tavrin/agenda_rules.h"
#include "tavrin/next_day.h"
#include "tavrin/summary.h"

namespace {

using pel::CalendarDate;
using pel::fuzz::expect;

const pel::MonthTable& table() {
  static const pel::MonthTable loaded = pel::MonthTable::load();
  return loaded;
}

// The date the record's key (100 x month + day) and year name, moved into the range both
// programs can show.
CalendarDate dateNamedBy(std::string_view record) {
  const int key = std::clamp(static_cast<int>(pel::reminder::keyValue(record)), 0, 9999);
  const int month = std::clamp(key / 100, 1, 12);
  const int year = std::clamp(static_cast<int>(pel::reminder::kindValue(record)), 1900, 2078);
  const int lastDay = pel::mondayMonthFacts(table(), year, month).days;
  const int day = std::clamp(key % 100, 1, lastDay);
  return {static_cast<std::int16_t>(year), static_cast<std::int16_t>(month), static_cast<std::int16_t>(day)};
}

constexpr CalendarDate kFixedDates[] = {{1991, 3, 15}, {2000, 2, 29}, {2078, 12, 31}, {1900, 1, 1}};

pel::ReminderDay pelmarkDay(const CalendarDate& date) {
  return {date.year, date.month, date.day,
          pel::mondayMonthFacts(table(), date.year, date.month).weekdayOfFirst};
}

pel::AgendaDays agendaDays(const CalendarDate& date) {
  const CalendarDate next = pel::nextDay(table(), date);
  return {date, next, pel::nextDay(table(), next), pel::dayFactsOf(table(), date).weekday};
}

// Four digits, a blank, a kind field, then the blank of position 10 or the line's end: a
// line the add-reminder dialog may have written.
bool wellFormed(std::string_view record) {
  if (record.size() < 9 || (record.size() > 9 && record[9] != ' ') || record[4] != ' ') return false;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!std::all_of(record.begin(), record.begin() + 4, digit)) return false;
  const std::string_view kind = record.substr(5, 4);
  return pel::reminder::isKindCode(kind) || std::all_of(kind.begin(), kind.end(), digit);
}

std::string shownText(std::string_view record) {
  return record.size() > 9 ? std::string{record.substr(9)} : "";
}

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::vector<pel::ReminderListing> checkPelmark(std::string_view record, const CalendarDate& date,
                                               std::string_view input) {
  const std::vector<pel::ReminderListing> due = pel::remindersDue(record, pelmarkDay(date));
  for (std::size_t i = 0; i < due.size(); ++i) {
    expect(due[i].shown == shownText(record), "the record shown from its 10th character on", input);
    expect(due[i].highlighted == (due[i].rule == pel::reminder::Kind::dated),
           "only a dated record highlighted", input);
    if (i > 0) expect(due[i - 1].rule < due[i].rule, "each rule listed once, in order", input);
  }
  const bool daily = record.size() >= 9 && record.substr(5, 4) == pel::reminder::kDaily;
  expect(daily == (!due.empty() && due.front().rule == pel::reminder::Kind::daily),
         "a daily record listed on every date", input);
  return due;
}

std::optional<pel::AgendaLine> checkAgenda(std::string_view record, const CalendarDate& date,
                                           std::string_view input) {
  const std::optional<pel::AgendaLine> line = pel::agendaLineFor(record, agendaDays(date));
  if (!line) return line;
  expect(endsWith(line->text, shownText(record)), "the agenda line to end with the shown text", input);
  int colour = 7;
  std::string prefix;
  if (line->rule == pel::agenda_rule::today) {
    colour = 4;
  } else if (line->rule == pel::agenda_rule::tomorrow) {
    colour = 14;
    prefix = "Tomorrow ";
  } else if (line->rule == pel::agenda_rule::comingUp) {
    colour = 13;
    prefix = "Coming up " + pel::text::left(record, 4);
  }
  expect(line->colour == colour, "the rule's colour", input);
  expect(line->text == prefix + shownText(record), "the rule's prefix before the shown text", input);
  const bool dated = line->rule == pel::agenda_rule::today || line->rule == pel::agenda_rule::tomorrow ||
                     line->rule == pel::agenda_rule::comingUp;
  expect(line->dated == dated, "only dated lines counted towards the pause", input);
  return line;
}

// The rule the agenda applies for the periodic and dated rules pelmark found, as far as the
// two programs' rules say the same.
std::optional<pel::AgendaRule> agendaRuleMatching(const std::vector<pel::ReminderListing>& due) {
  for (const pel::ReminderListing& listing : due) {
    switch (listing.rule) {
      case pel::reminder::Kind::dated:
        return pel::agenda_rule::today;
      case pel::reminder::Kind::monthly:
        return pel::agenda_rule::monthly;
      case pel::reminder::Kind::yearly:
        return pel::agenda_rule::yearly;
      case pel::reminder::Kind::weekly:
        return pel::agenda_rule::weekly;
      case pel::reminder::Kind::daily:
        break;
    }
  }
  return std::nullopt;
}

void checkDate(std::string_view record, const CalendarDate& date, std::string_view input) {
  const std::string_view start = record.substr(0, 9);
  expect(pel::dueRulesOf(pel::reminder::parseRecord(start), pelmarkDay(date)) ==
             pel::dueRulesOf(pel::reminder::parseRecord(record), pelmarkDay(date)),
         "pelmark's rules to follow from the first nine characters", input);
  expect(pel::agendaRuleFor(pel::reminder::parseRecord(start), agendaDays(date)) ==
             pel::agendaRuleFor(pel::reminder::parseRecord(record), agendaDays(date)),
         "the agenda's rule to follow from the first nine characters", input);
  expect(pel::DayRules(pelmarkDay(date)).anyDue(start) ==
             pel::dueRulesOf(pel::reminder::parseRecord(record), pelmarkDay(date)).any(),
         "pelmark's quick judgement to agree with its rules", input);
  expect(pel::SummaryRules(agendaDays(date)).anyFits(start) ==
             pel::agendaRuleFor(pel::reminder::parseRecord(record), agendaDays(date)).has_value(),
         "the summary's quick judgement to agree with its rules", input);
  const std::vector<pel::ReminderListing> due = checkPelmark(record, date, input);
  const std::optional<pel::AgendaLine> line = checkAgenda(record, date, input);
  if (!wellFormed(record)) return;

  // The agenda shows no daily lines, and its tomorrow and coming-up rules have no pelmark
  // counterpart; otherwise the two agree.
  const std::optional<pel::AgendaRule> expected = agendaRuleMatching(due);
  const bool agendaOnly =
      line && (line->rule == pel::agenda_rule::tomorrow || line->rule == pel::agenda_rule::comingUp);
  if (!agendaOnly) {
    expect(expected == (line ? std::optional{line->rule} : std::nullopt),
           "both programs to agree on a well-formed record", input);
  }
  for (const std::string_view mark : {pel::reminder::kDeletionMark, pel::reminder::kSetAsideMark}) {
    const std::string marked = std::string{mark} + std::string{record};
    expect(pel::remindersDue(marked, pelmarkDay(date)).empty(), "a marked record due on no date in pelmark",
           input);
    expect(!pel::agendaLineFor(marked, agendaDays(date)), "a marked record due on no date in the agenda",
           input);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view record = pel::fuzz::textOf(data, size);
  checkDate(record, dateNamedBy(record), record);
  for (const CalendarDate& date : kFixedDates) checkDate(record, date, record);

  // The agenda also shows days beyond their month and years up to 9999, reached by a typed
  // date; its rules take any record there too.
  checkAgenda(record, {9999, 12, 99}, record);
  checkAgenda(record, {1990, 2, 31}, record);
  return 0;
}
