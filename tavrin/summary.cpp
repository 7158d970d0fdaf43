#include "tavrin/summary.h"

#include <string>

#include "core/dialogs/reminder_book.h"
#include "core/files/record_scan.h"
#include "core/grid/month_grid.h"
#include "tavrin/agenda_rules.h"
#include "tavrin/next_day.h"

namespace pel {
namespace {

constexpr int kNormalColour = 7;
constexpr int kWeekdayColour = 6;
constexpr int kAspirinColour = 4;
constexpr int kDatedLinesPerPage = 8;

void printInColour(Console& console, int colour, const std::string& line) {
  if (colour == kNormalColour) {
    console.printLine(line);
    return;
  }
  console.setColour(colour);
  console.printLine(line);
  console.setColour(kNormalColour);
}

void scanReminders(Console& console, const AgendaState& state, int weekday) {
  RecordScan file{state.program.fileName};
  int datedLines = 0;
  const CalendarDate next = nextDay(state.table, state.selected);
  const AgendaDays days{state.selected, next, nextDay(state.table, next), weekday};
  const SummaryRules rules(days);
  // Records no rule fits are passed over from their first characters.
  file.forEach([&rules](std::string_view start) { return rules.anyFits(start); },
               [&](std::string_view record) {
                 if (const auto line = agendaLineFor(record, days)) {
                   printInColour(console, line->colour, line->text);
                   if (line->dated) ++datedLines;
                 }
                 if (datedLines == kDatedLinesPerPage) {
                   console.askText("more - Hit ENTER", AskForm::plain);
                   datedLines = 0;
                   // The rest goes on at the top of the cleared screen, without the header.
                   console.clear();
                 }
               });
}

}  // namespace

DayFacts dayFactsOf(const MonthTable& table, const CalendarDate& date) {
  // Within one year the accumulators grow as day counts do, so their difference is the
  // number of days before the selected month, the leap day included.
  const SundayMonthFacts january = sundayMonthFacts(table, date.year, 1);
  const SundayMonthFacts month = sundayMonthFacts(table, date.year, date.month);
  // The day is at least 1 in every date the agenda reaches; the double modulo keeps a weekday
  // index even for a day of 0 from a malformed clock text.
  const int weekday = ((month.weekdayOfFirst + date.day - 1) % 7 + 7) % 7;
  return DayFacts{month.accumulator - january.accumulator + date.day, weekday};
}

void runSummaryPass(Console& console, const AgendaState& state) {
  const CalendarDate& date = state.selected;
  console.clear();
  const DayFacts facts = dayFactsOf(state.table, date);
  drawPlainMonth(console, state.table, date.year, date.month, date.day);
  console.printLine();
  console.printLine();
  console.print("This is day #");
  console.printInteger(facts.dayNumber);
  console.printLine();
  printInColour(console, kWeekdayColour,
                "Today is " + state.weekdayNames[static_cast<std::size_t>(facts.weekday)]);
  if (facts.dayNumber % 2 != 0) printInColour(console, kAspirinColour, "Take Aspirin");
  scanReminders(console, state, facts.weekday);
}

}  // namespace pel
