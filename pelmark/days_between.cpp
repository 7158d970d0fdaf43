#include "pelmark/days_between.h"

#include <cmath>

#include "core/text/text.h"

namespace pel {

namespace {

constexpr double kDaysPerYear = 365.25;
// The months divisor has always been held in single precision; widening that value keeps the
// figures as they have always been printed (30.41699981689453125).
constexpr double kDaysPerMonth = static_cast<double>(30.417f);

// " 15 - Jan - 1991 ": the day and year as integers around the month's abbreviation.
void printDate(Console& console, const MonthTable& table, const CalendarDate& date) {
  console.printInteger(date.day);
  console.print("- ");
  console.print(text::left(table.nameOf(date.month), 3));
  console.print(" -");
  console.printInteger(date.year);
}

}  // namespace

void recordFirstDate(Console& console, PelmarkState& state) {
  state.first = FirstDate{state.selectedSerial, state.selected};
  console.print("day calculated for ");
  printDate(console, state.table, state.selected);
  console.print(text::blanks(29));
  console.printLine();
  console.printLine();
  console.printLine();
}

void printDaysBetween(Console& console, const PelmarkState& state) {
  if (!state.first) {
    console.printLine("You didn't use the F key to set the first date");
    return;
  }
  const double days = std::fabs(state.first->serial - state.selectedSerial);
  console.printReal(days);
  console.print(" Days between the dates ");
  printDate(console, state.table, state.first->date);
  console.print(" and ");
  printDate(console, state.table, state.selected);
  console.printLine();
  console.print("That is ");
  console.printUsing("###.##", days / kDaysPerYear);
  console.printLine(" Years");
  console.print("Or ");
  console.printUsing("###.##", days / kDaysPerMonth);
  console.printLine(" Months");
}

}  // namespace pel
