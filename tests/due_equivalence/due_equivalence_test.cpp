// Both programs' decisions of when a line is due, made from the one statement of it, against the
// rules as each program wrote them out field by field before: the reference functions below are
// those rules, kept here as they were. Every line of a generated table (every kind, short lines,
// tabs, "14.6", code page 437 bytes, blanks in the fields, marks) is judged on days at month ends,
// leap days and the calendar's edges, with every weekday of the month's first, and each
// program's answer must be the one it gave before.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/agenda/agenda_day.h"
#include "core/agenda/day_index.h"
#include "core/calendar/calendar.h"
#include "core/ical/line_rule.h"
#include "core/reminders/reminder_line.h"
#include "core/reminders/reminder_program.h"
#include "core/text/text.h"
#include "pelmark/plain_agenda.h"
#include "pelmark/reminder_rules.h"
#include "programs/program_descriptions.h"
#include "tavrin/agenda_rules.h"
#include "tavrin/plain_agenda.h"

namespace pel {
namespace {

using reminder::Kind;

// --- the rules as they were ---------------------------------------------------------------

struct OldPelmarkRules {
  // Five separate answers and not one choice, so that oldPelmarkListings can turn each one that
  // holds into a listing of its own.
  bool daily = false, dated = false, monthly = false, yearly = false, weekly = false;
};

// Dates are matched as one number, 100 * month + day, so 15 March is 315. The weekday comes from
// weekdayOfFirst plus the day, modulo 7: with 6 and the 15th, 21 % 7 is 0, the number a weekly
// line for Sunday carries.
OldPelmarkRules oldPelmarkRules(std::string_view record, const ReminderDay& day) {
  // Kept as a double so that a key with a fraction, such as 14.6, equals none of the whole numbers
  // below; cut to an int it would match the 14th.
  const double key = reminder::keyValue(record);
  const std::string_view kind = reminder::kindField(record);
  const int monthAndDay = 100 * day.month + day.day;
  const int sundayWeekday = (day.weekdayOfFirst + day.day) % 7;
  OldPelmarkRules rules;
  rules.daily = kind == reminder::kDaily;
  rules.dated = key == monthAndDay && reminder::kindValue(record) == day.year;
  rules.monthly = key == day.day && kind == reminder::kMonthly;
  rules.yearly = key == monthAndDay && kind == reminder::kYearly;
  rules.weekly = key == sundayWeekday && kind == reminder::kWeekly;
  return rules;
}

// Each listing pelmark gave, in its order: the kind it was listed as, the shown text, the highlight.
struct Shown {
  Kind kind;
  std::string text;
  bool highlighted;
  // Lets whole vectors of listings be compared at once, so a difference in order, count, kind,
  // text or highlight fails the test.
  bool operator==(const Shown&) const = default;
};

// The order of the addIf calls is part of what is compared, since the result is matched element by
// element with what remindersDue gives. Only a dated line is highlighted.
std::vector<Shown> oldPelmarkListings(std::string_view record, const ReminderDay& day) {
  const OldPelmarkRules rules = oldPelmarkRules(record, day);
  std::vector<Shown> shown;
  const auto addIf = [&](bool holds, Kind kind, bool highlighted) {
    if (holds) shown.push_back(Shown{kind, reminder::shownText(record), highlighted});
  };
  addIf(rules.daily, Kind::daily, false);
  addIf(rules.dated, Kind::dated, true);
  addIf(rules.monthly, Kind::monthly, false);
  addIf(rules.yearly, Kind::yearly, false);
  addIf(rules.weekly, Kind::weekly, false);
  return shown;
}

// tavrin's six rules by their old names.
enum class OldAgendaRule { today, tomorrow, comingUp, monthly, yearly, weekly };

// Days up to 99 still give a number of their own: 3/99 is 399, just below the 400s of April.
int keyOf(const CalendarDate& date) { return 100 * date.month + date.day; }

// Both halves must match: the key gives month and day, and the kind field, read as a number, gives
// the year. "0315 1991" therefore fits 15 March 1991 and no other year.
bool oldDatedFor(std::string_view record, double key, const CalendarDate& day) {
  return key == keyOf(day) && reminder::kindValue(record) == day.year;
}

// The number compared with the key depends on the kind: the day for monthly, month and day for
// yearly, the weekday from 0 to 6 for weekly. A key of 3 thus means the 3rd under MONT and weekday
// 3 under WEEK. The kind field can equal only one of the three names, so at most one rule fits.
std::optional<OldAgendaRule> oldPeriodicRuleFor(std::string_view record, double key, const CalendarDate& day,
                                                int weekday) {
  const auto ofKind = [record](std::string_view kind) { return reminder::kindField(record) == kind; };
  if (key == day.day && ofKind(reminder::kMonthly)) return OldAgendaRule::monthly;
  if (key == keyOf(day) && ofKind(reminder::kYearly)) return OldAgendaRule::yearly;
  if (key == weekday && ofKind(reminder::kWeekly)) return OldAgendaRule::weekly;
  return std::nullopt;
}

// Dated lines are tried on three days, nearest first, while periodic ones are tried on the
// selected day only: a monthly line due tomorrow gives nothing today. A daily line matches no rule
// here, unlike in oldPelmarkRules.
std::optional<OldAgendaRule> oldAgendaRuleFor(std::string_view record, const AgendaDays& days) {
  const double key = reminder::keyValue(record);
  if (oldDatedFor(record, key, days.selected)) return OldAgendaRule::today;
  if (oldDatedFor(record, key, days.next)) return OldAgendaRule::tomorrow;
  if (oldDatedFor(record, key, days.afterNext)) return OldAgendaRule::comingUp;
  return oldPeriodicRuleFor(record, key, days.selected, days.weekday);
}

// Judges one day by itself, with no look ahead. On 15 March 1991 the line "0316 1991" is
// tomorrow's for oldAgendaRuleFor but gives nothing here.
std::optional<OldAgendaRule> oldDayItselfRuleFor(std::string_view record, const CalendarDate& day,
                                                 int weekday) {
  const double key = reminder::keyValue(record);
  if (oldDatedFor(record, key, day)) return OldAgendaRule::today;
  return oldPeriodicRuleFor(record, key, day, weekday);
}

struct OldAgendaLine {
  OldAgendaRule rule;
  std::string text;
  int colour;
  bool dated;
};

// The rule alone decides prefix, colour and the dated flag; the three periodic rules share the
// default. A line coming up also repeats the first four characters of its record, so "0317 1991
// Dentist" begins "Coming up 0317" before its shown text.
OldAgendaLine oldLineFor(std::string_view record, OldAgendaRule rule) {
  const std::string shown = reminder::shownText(record);
  switch (rule) {
    case OldAgendaRule::today:
      return {rule, shown, 4, true};
    case OldAgendaRule::tomorrow:
      return {rule, "Tomorrow " + shown, 14, true};
    case OldAgendaRule::comingUp:
      return {rule, "Coming up " + text::left(record, 4) + shown, 13, true};
    default:
      return {rule, shown, 7, false};
  }
}

// Every enumerator has a case and there is no default, so a compiler can warn when one is added.
// The weekly case leaves the switch and is answered by the last return, which gives every path a
// value.
AgendaRule asNewRule(OldAgendaRule rule) {
  switch (rule) {
    case OldAgendaRule::today:
      return agenda_rule::today;
    case OldAgendaRule::tomorrow:
      return agenda_rule::tomorrow;
    case OldAgendaRule::comingUp:
      return agenda_rule::comingUp;
    case OldAgendaRule::monthly:
      return agenda_rule::monthly;
    case OldAgendaRule::yearly:
      return agenda_rule::yearly;
    case OldAgendaRule::weekly:
      break;
  }
  return agenda_rule::weekly;
}

// The export's old reading of a line: which rule, and the date numbers it carries.
struct OldLineRule {
  std::optional<Kind> kind;  // nothing: due on no date
  // Only the numbers the kind uses are filled in; the others stay 0 and are compared as 0, so a
  // stray value in an unused field also fails the export test.
  int year = 0, month = 0, day = 0, weekday = 0;
  std::string_view text;
};

// Takes the first field of a comma-separated line: leading blanks go, a quoted field runs to the
// next quote, any other to the first comma, and a missing end mark means the rest of the line. The
// result must remain a view into the line, because oldRuleOfLine works out its position from the
// two data pointers.
std::string_view oldFirstRecordOf(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && line[start] == ' ') ++start;
  std::string_view rest = line.substr(start);
  if (!rest.empty() && rest.front() == '"') {
    rest.remove_prefix(1);
    rest = rest.substr(0, rest.find('"'));
  } else {
    rest = rest.substr(0, rest.find(','));
  }
  // A record holds at most 255 characters; whatever follows takes no part in the key or the kind.
  return rest.substr(0, 255);
}

// Gives -1 for whatever is not a whole number from 0 to 9999, so 14.6 becomes -1. The range test
// is written as a negated "inside" so that NaN fails it too and never reaches the cast, which
// would be undefined for it.
int oldWholeValue(double value) {
  if (!(value >= 0 && value <= 9999) || value != std::floor(value)) return -1;
  return static_cast<int>(value);
}

// Each early return leaves the kind empty, which means the line is due on no date. Numbers are
// stored only once the whole key has passed the checks of its kind, and the text only at the very
// end, so a refused line carries nothing but defaults.
OldLineRule oldRuleOfLine(std::string_view line, const ReminderProgram& program) {
  const std::string_view record = oldFirstRecordOf(line);
  OldLineRule rule;
  const double keyRead = reminder::keyValue(record);
  const int key = oldWholeValue(keyRead);
  if (key < 0) return rule;
  const int month = key / 100;
  const int day = key % 100;
  // The distance is meaningful only because the record is a view into this same line. It counts
  // the blanks skipped and the opening quote, if there was one.
  const std::size_t recordStart = static_cast<std::size_t>(record.data() - line.data());
  const std::string_view whole = line.substr(recordStart);
  const bool quoted = recordStart > 0 && line[recordStart - 1] == '"';
  // An unquoted line keeps its text past the first comma and past the 255th character, although
  // key and kind come from the shortened record. A quoted line ends at its closing quote, so what
  // follows it is left out.
  const std::string_view source = quoted ? record : whole;
  // Key, separator, kind and separator take ten characters, so the text starts at index 10: in
  // "0315 1991 Dentist" that is the D. A shorter source has no text but may still have a rule.
  const std::string_view text = source.size() >= 11 ? source.substr(10) : std::string_view();
  const std::string_view kind = reminder::kindField(record);
  if (kind == reminder::kDaily) {
    // Whether a daily line counts depends on the program, which is why the export test reads every
    // line once for each program.
    if (!program.keepsDailyLines) return rule;
    rule.kind = Kind::daily;
  } else if (kind == reminder::kWeekly) {
    // Weekdays run from 0 to 6, so 0006 is accepted and 0007 is not.
    if (key > 6) return rule;
    rule.kind = Kind::weekly;
    rule.weekday = key;
  } else if (kind == reminder::kMonthly) {
    // Any day up to 31 is accepted, although some months are shorter; the line names no month to
    // check it against.
    if (key < 1 || key > 31) return rule;
    rule.kind = Kind::monthly;
    rule.day = key;
  } else if (kind == reminder::kYearly) {
    // A yearly line names no year, so its day is checked against 2000, a leap year. That lets 0229
    // through, while 0230 and 0431 are refused.
    if (month < 1 || month > 12 || day < 1 || day > gregorianMonthLength(2000, month)) return rule;
    rule.kind = Kind::yearly;
    rule.month = month;
    rule.day = day;
  } else {
    // Any other kind field has to be a year. Text that is no number and fractions such as 19.1 end
    // up outside the calendar's years and are refused.
    const int year = oldWholeValue(reminder::kindValue(record));
    if (year < kFirstCalendarYear || year > kLastCalendarYear) return rule;
    // Here the line's own year decides, so 0229 is accepted with 2000 or 2024 but refused with
    // 1900, which was no leap year.
    if (month < 1 || month > 12 || day < 1 || day > gregorianMonthLength(year, month)) return rule;
    rule.kind = Kind::dated;
    rule.year = year;
    rule.month = month;
    rule.day = day;
  }
  rule.text = text;
  return rule;
}

// --- the table ----------------------------------------------------------------------------

std::vector<std::string> generatedLines() {
  // Keys sit on both sides of each limit: 0006 and 0007 for weekdays, 0031 and 0032 for month
  // days, 0228 to 0301 around the leap day. Others hold signs, fractions, blanks or letters, and
  // the short ones pull the later fields to the left.
  const std::vector<std::string> keys = {"0000", "0003", "0006", "0007", "0015", "0029", "0031",
                                         "0032", "0099", "0101", "0228", "0229", "0301", "0315",
                                         "0316", "0317", "0430", "1231", "9999", "14.6", " 315",
                                         "0-15", "+315", "00.5", "315 ", "DALY", "xx03", "\x80\xb3\xdb\xfe",
                                         "03",   ""};
  const std::vector<std::string> kinds = {"DALY", "WEEK",  "MONT", "YEAR", "1991",  "1752",
                                          "1753", "1900",  "2000", "2024", "2078",  "2079",
                                          "0000", "week",  "19.1", "  91", "1991.", "\x80\xb3\xdb\xfe",
                                          "YEA",  "DAL\t", ""};
  // The empty separator moves the kind one column to the left, so the fixed columns read a mixture
  // of fields.
  const std::vector<std::string> separators = {" ", "\t", ""};
  const std::vector<std::string> texts = {"", " ", " Dentist at 3", "\tTabbed", " caf\x82 \xe1", " a, b"};
  std::vector<std::string> lines;
  for (const std::string& key : keys) {
    for (const std::string& kind : kinds) {
      for (const std::string& separator : separators) {
        // 30 keys, 21 kinds, 3 separators and 6 texts make 11,340 full lines before the shortened
        // ones are added.
        for (const std::string& text : texts) lines.push_back(key + separator + kind + text);
        // Every shorter shape of the line: a record cut anywhere in its first nine characters.
        const std::string whole = key + separator + kind + " x";
        // Lengths run from 0 to 9 and stay below the full length. Many of these lines repeat, the
        // empty one for every combination, which costs time but changes no result.
        for (std::size_t length = 0; length < whole.size() && length < 10; ++length)
          lines.push_back(whole.substr(0, length));
      }
    }
  }
  // Marked, indented and quoted lines.
  for (const std::string base :
       {"0315 1991 Dentist", "0000 DALY Pills", "0005 WEEK Choir", "0015 MONT Rent"}) {
    // Two letters in front shift every field by two columns, so the key field of the first line
    // reads "xx03".
    lines.push_back("xx" + base);
    lines.push_back("zz" + base);
    lines.push_back("   " + base);
    // Only the export strips blanks and quotes before reading; the listing and summary functions
    // are handed the line as it stands and must agree on the shifted columns.
    lines.push_back("\"" + base + "\", more");
  }
  return lines;
}

// The days judged: month ends, leap days and the edges of what the programs reach, with days a
// typed date can leave beyond their month (tavrin's day runs up to 99).
std::vector<CalendarDate> judgedDates() {
  return {{1752, 12, 31}, {1753, 1, 1},  {1900, 2, 28}, {1900, 3, 1},   {1991, 1, 31},  {1991, 2, 28},
          {1991, 3, 15},  {1991, 3, 31}, {1991, 4, 30}, {1991, 12, 31}, {1992, 2, 29},  {2000, 2, 29},
          {2000, 3, 1},   {2023, 2, 28}, {2024, 2, 29}, {2024, 3, 15},  {2078, 12, 31}, {2079, 1, 1},
          {9999, 12, 31}, {1991, 2, 30}, {1991, 2, 31}, {1991, 4, 31},  {1991, 3, 99},  {1991, 12, 32}};
}

// Steps one day and carries into month and year. 12/31/1991 becomes day 32, then month 13, then
// 1/1/1992. A day already beyond its month lands on the next month's first: 2/30/1991 gives
// 3/1/1991 and 3/99 gives 4/1. The month is checked before its length is asked for.
CalendarDate nextDayOf(const CalendarDate& date) {
  CalendarDate next = date;
  ++next.day;
  if (next.month >= 1 && next.month <= 12 && next.day > gregorianMonthLength(next.year, next.month)) {
    next.day = 1;
    ++next.month;
  }
  if (next.month == 13) {
    next.month = 1;
    ++next.year;
  }
  return next;
}

// Prints the line with tabs and raw bytes escaped, so a failure message shows exactly which input
// it was.
std::string described(std::string_view line) { return ::testing::PrintToString(std::string(line)); }

// --- the equivalence ----------------------------------------------------------------------

TEST(DueEquivalence, PelmarkListsEveryLineOnEveryDayAsItDidBefore) {
  const std::vector<std::string> lines = generatedLines();
  for (const CalendarDate& date : judgedDates()) {
    // All seven weekdays are tried whatever the date's real one is, so each line meets 24 dates
    // times 7 weekdays, 168 days in all.
    for (int first = 0; first < 7; ++first) {
      const ReminderDay day{date.year, date.month, date.day, first};
      // Built once for each day and asked about every line. Its quick yes or no must agree with
      // whether the full list is empty.
      const DayRules quick(day);
      for (const std::string& line : lines) {
        std::vector<Shown> now;
        for (const ReminderListing& listing : remindersDue(line, day))
          now.push_back(Shown{listing.rule, listing.shown, listing.highlighted});
        const std::vector<Shown> before = oldPelmarkListings(line, day);
        ASSERT_EQ(now, before) << described(line) << " on " << date.month << '/' << date.day << '/'
                               << date.year << ", first weekday " << first;
        ASSERT_EQ(quick.anyDue(line), !before.empty()) << described(line);
      }
    }
  }
}

TEST(DueEquivalence, TavrinSummarisesEveryLineOnEveryDayAsItDidBefore) {
  const std::vector<std::string> lines = generatedLines();
  for (const CalendarDate& date : judgedDates()) {
    const CalendarDate next = nextDayOf(date);
    for (int weekday = 0; weekday < 7; ++weekday) {
      // The weekday belongs to the selected day alone; the two later days are judged only by their
      // dates.
      const AgendaDays days{date, next, nextDayOf(next), weekday};
      const SummaryRules quick(days);
      for (const std::string& line : lines) {
        const std::optional<OldAgendaRule> before = oldAgendaRuleFor(line, days);
        const std::optional<AgendaLine> now = agendaLineFor(line, days);
        // A lambda, because the text streamed to an assertion is built only when it fails;
        // building it for every line on every day would be slow.
        const auto where = [&] {
          return described(line) + " on " + std::to_string(date.month) + "/" + std::to_string(date.day) +
                 "/" + std::to_string(date.year) + ", weekday " + std::to_string(weekday);
        };
        // Has to stop the test on a mismatch, since the block below dereferences both results
        // after looking at only one of them.
        ASSERT_EQ(now.has_value(), before.has_value()) << where();
        ASSERT_EQ(quick.anyFits(line), before.has_value()) << where();
        if (before) {
          const OldAgendaLine old = oldLineFor(line, *before);
          EXPECT_EQ(now->rule, asNewRule(*before)) << where();
          EXPECT_EQ(now->text, old.text) << where();
          EXPECT_EQ(now->colour, old.colour) << where();
          EXPECT_EQ(now->dated, old.dated) << where();
        }
        const std::optional<OldAgendaRule> itself = oldDayItselfRuleFor(line, date, weekday);
        const std::optional<AgendaLine> itselfNow = dayItselfLineFor(line, date, weekday);
        ASSERT_EQ(itselfNow.has_value(), itself.has_value()) << where();
        if (itself) {
          EXPECT_EQ(itselfNow->rule, asNewRule(*itself)) << where();
          EXPECT_EQ(itselfNow->text, oldLineFor(line, *itself).text) << where();
        }
      }
    }
  }
}

// The plain agenda's rules give each program's listings under the kind the old converters gave.
TEST(DueEquivalence, TheAgendaListsEachLineUnderTheKindItHadBefore) {
  const std::vector<std::string> lines = generatedLines();
  for (const agenda::Day& day : agenda::agendaDays({2024, 2, 27}, 5)) {
    // Finds the weekdayOfFirst that leads back to this weekday. In C++ the remainder of a negative
    // number is negative, hence the added 7: for weekday 2 on the 27th, -25 % 7 is -4, which
    // becomes 3, and (3 + 27) % 7 is 2 again.
    const int first = ((day.weekday - day.date.day) % 7 + 7) % 7;
    const ReminderDay reminderDay{day.date.year, day.date.month, day.date.day, first};
    for (const std::string& line : lines) {
      std::vector<Kind> pelmarkKinds;
      for (const agenda::Listing& listing : pelmarkListingsOn(line, day))
        pelmarkKinds.push_back(listing.kind);
      std::vector<Kind> before;
      for (const Shown& shown : oldPelmarkListings(line, reminderDay)) before.push_back(shown.kind);
      EXPECT_EQ(pelmarkKinds, before) << described(line);

      const std::vector<agenda::Listing> tavrin = tavrinListingsOn(line, day);
      const std::optional<OldAgendaRule> old = oldDayItselfRuleFor(line, day.date, day.weekday);
      // Tavrin gives at most one listing for a line and a day, while pelmark's are compared as a
      // whole list. The assertion also guards the access to the first element below.
      ASSERT_EQ(tavrin.size(), old ? 1u : 0u) << described(line);
      if (old) {
        EXPECT_EQ(tavrin[0].kind, asNewRule(*old).kind) << described(line);
      }
    }
  }
}

// The agenda's index holds exactly the records the program's rules list on some day of the range:
// a record it leaves out would be lost from the agenda and the notification pass.
TEST(DueEquivalence, TheAgendaIndexHoldsExactlyTheLinesDueWithinItsDays) {
  const std::vector<std::string> lines = generatedLines();
  struct Range {
    CalendarDate first;
    int count;
  };
  // The short ranges cross the places where matching can slip: the end of February in leap and
  // common years, a change of year, and the first and last years in the table.
  for (const Range& range :
       {Range{{1753, 1, 1}, 3}, Range{{1900, 2, 27}, 4}, Range{{1991, 3, 14}, 3}, Range{{2000, 2, 28}, 3},
        Range{{2024, 2, 28}, 2}, Range{{2078, 12, 30}, 3}, Range{{1991, 12, 30}, 4}}) {
    const std::vector<agenda::Day> days = agenda::agendaDays(range.first, range.count);
    const agenda::DayIndex pelmark(days, pelmarkListingsOn, agenda::DayIndex::ShownTail{}, true);
    const agenda::DayIndex tavrin(days, tavrinListingsOn, agenda::DayIndex::ShownTail{}, false);
    for (const std::string& line : lines) {
      bool pelmarkDue = false;
      bool tavrinDue = false;
      for (const agenda::Day& day : days) {
        const int first = ((day.weekday - day.date.day) % 7 + 7) % 7;
        // Any one day is enough, so the answers are gathered with |= over the whole range and
        // compared only after the last day.
        pelmarkDue |= !oldPelmarkListings(line, {day.date.year, day.date.month, day.date.day, first}).empty();
        tavrinDue |= oldDayItselfRuleFor(line, day.date, day.weekday).has_value();
      }
      // Equality catches both mistakes: a record left out although it is due, and one held
      // although no day lists it.
      EXPECT_EQ(pelmark.placeOf(line).held(), pelmarkDue) << described(line) << " from " << range.first.year;
      EXPECT_EQ(tavrin.placeOf(line).held(), tavrinDue) << described(line) << " from " << range.first.year;
    }
  }
}

// The export reads each line into the same rule and date numbers as before, for both programs.
TEST(DueEquivalence, TheExportReadsEveryLineAsItDidBefore) {
  std::vector<std::string> lines = generatedLines();
  // Loops over a copy, because push_back on the vector being walked would invalidate its
  // iterators. The added record must not affect the rule, yet it belongs to the text of an
  // unquoted line.
  for (const std::string& line : std::vector<std::string>(lines)) lines.push_back(line + ",0315 YEAR after");
  // With 300 zeros in front, the 255-character cut leaves a record of nothing but zeros, and YEAR
  // falls outside it.
  lines.push_back(std::string(300, '0') + " YEAR long");
  for (const ReminderProgram* program : {&kPelmarkProgram, &kTavrinProgram}) {
    for (const std::string& line : lines) {
      const OldLineRule before = oldRuleOfLine(line, *program);
      const std::optional<ical::detail::LineRule> now = ical::detail::ruleOfLine(line, *program);
      ASSERT_EQ(now.has_value(), before.kind.has_value()) << described(line) << " in " << program->name;
      // Both sides agree that the line has no rule, so there is nothing left to compare or
      // dereference.
      if (!now) continue;
      EXPECT_EQ(now->kind, *before.kind) << described(line);
      EXPECT_EQ(now->year, before.year) << described(line);
      EXPECT_EQ(now->month, before.month) << described(line);
      EXPECT_EQ(now->day, before.day) << described(line);
      EXPECT_EQ(now->weekday, before.weekday) << described(line);
      EXPECT_EQ(now->text, before.text) << described(line);
    }
  }
}

}  // namespace
}  // namespace pel
