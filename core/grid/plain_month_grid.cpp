#include <string>

#include "core/grid/month_grid.h"
#include "core/text/text.h"

namespace pel {

namespace {

constexpr std::string_view kHeading = "Su    M   Tu    W   Th    F   Sa";
constexpr int kCellWidth = 5;
constexpr int kTitleRoom = 35;      // the width of a week row
constexpr int kLastFridayEnd = 32;  // past this column a cell was the Saturday's

struct PlainLayout {
  std::string title;
  int titleColumn = 0;
  int firstColumn = 1;
  int days = 0;
  int markedDay = 0;
};

PlainLayout layoutOf(const MonthTable& table, int year, int month, int markedDay) {
  const SundayMonthFacts facts = sundayMonthFacts(table, year, month);
  PlainLayout layout;
  layout.title = table.trimmedNameOf(month) + "," + text::decimalText(static_cast<long long>(year));
  layout.titleColumn = (kTitleRoom - static_cast<int>(layout.title.size())) / 2;
  layout.firstColumn = kCellWidth * facts.weekdayOfFirst + 1;
  layout.days = facts.days;
  layout.markedDay = markedDay;
  return layout;
}

// Unmarked days are printed in whatever colours the caller left, so the colours change only
// when the marked day is one of the month's.
void draw(Console& console, const PlainLayout& layout) {
  console.clear();
  console.tabTo(layout.titleColumn);
  console.printLine(layout.title);
  console.printLine();
  console.printLine(kHeading);
  console.printLine();
  console.tabTo(layout.firstColumn);
  for (int day = 1; day <= layout.days; ++day) {
    if (day == layout.markedDay) {
      console.setColour(0, 7);
      console.printUsing("##", day);
      console.setColour(7, 0);
      console.print("   ");
    } else {
      console.printUsing("##   ", day);
    }
    if (console.column() > kLastFridayEnd) console.printLine();
  }
}

}  // namespace

void drawPlainMonth(Console& console, const MonthTable& table, int year, int month, int markedDay) {
  draw(console, layoutOf(table, year, month, markedDay));
}

}  // namespace pel
