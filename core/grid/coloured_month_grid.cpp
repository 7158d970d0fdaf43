#include <string>
#include <vector>

#include "core/grid/month_grid.h"
#include "core/text/text.h"

namespace pel {

namespace {

constexpr std::string_view kHeading = "Su M  Tu W  Th F  Sa";
constexpr int kWeekWidth = 21;  // seven cells of three columns
constexpr int kTitleRoom = 20;  // the title is centred over the heading's 20 characters
constexpr int kCellBlanks = 3;

struct Colours {
  int foreground = 7;
  int background = 0;
};

constexpr Colours kNormal{7, 0};

// A scheme colours the whole block; only the digits of a marked day differ from it.
struct Scheme {
  Colours indent;
  Colours digits;
  Colours fill;
};

constexpr Scheme kTodaysMonth{{15, 4}, {14, 4}, {13, 4}};
constexpr Scheme kOtherMonth{{0, 7}, {0, 7}, {0, 7}};
constexpr Colours kToday{0, 7};
constexpr Colours kPromptedInTodaysMonth{15, 0};
constexpr Colours kPromptedElsewhere{14, 1};

struct ColouredLayout {
  int leftColumn = 1;
  std::string title;
  int titleColumn = 1;
  int indentBlanks = 0;
  Scheme scheme;
  std::vector<Colours> digitColours;  // one entry per day, day 1 first
};

// In today's month the prompted date is matched by day and month only, so it is marked in
// the same month of any year; elsewhere it must match the year as well.
std::vector<Colours> digitColoursOf(int year, int month, int days, bool todaysMonth,
                                    const CalendarDate& today, const CalendarDate& prompted) {
  std::vector<Colours> colours;
  colours.reserve(static_cast<std::size_t>(days));
  const Scheme& scheme = todaysMonth ? kTodaysMonth : kOtherMonth;
  for (int day = 1; day <= days; ++day) {
    Colours digits = scheme.digits;
    const bool promptedDayAndMonth = day == prompted.day && month == prompted.month;
    if (todaysMonth) {
      if (day == today.day) digits = kToday;
      if (promptedDayAndMonth) digits = kPromptedInTodaysMonth;
    } else if (promptedDayAndMonth && year == prompted.year) {
      digits = kPromptedElsewhere;
    }
    colours.push_back(digits);
  }
  return colours;
}

ColouredLayout layoutOf(const MonthTable& table, int year, int month, int leftColumn,
                        const CalendarDate& today, const CalendarDate& prompted) {
  const MondayMonthFacts facts = mondayMonthFacts(table, year, month);
  const bool todaysMonth = month == today.month && year == today.year;
  ColouredLayout layout;
  layout.leftColumn = leftColumn;
  layout.title = table.trimmedNameOf(month) + "," + text::decimalText(static_cast<long long>(year)) + " ";
  // Truncating division, as the title is centred by integer arithmetic.
  layout.titleColumn = leftColumn + (kTitleRoom - static_cast<int>(layout.title.size())) / 2;
  // The facts count weekdays from Monday; the grid's weeks start on Sunday.
  layout.indentBlanks = kCellBlanks * ((facts.weekdayOfFirst + 1) % 7);
  layout.scheme = todaysMonth ? kTodaysMonth : kOtherMonth;
  layout.digitColours = digitColoursOf(year, month, facts.days, todaysMonth, today, prompted);
  return layout;
}

void setColours(Console& console, const Colours& colours) {
  console.setColour(colours.foreground, colours.background);
}

// The order of these operations is what callers see: every tab writes blanks to the left of
// the grid, the title and heading keep the caller's colours, and the cursor ends where the
// last week row ends.
void draw(Console& console, const ColouredLayout& layout) {
  const int left = layout.leftColumn;
  const int lastColumn = left + kWeekWidth - 1;
  console.place(1, 1);
  console.printLine();
  console.tabTo(layout.titleColumn);
  console.printLine(layout.title);
  console.printLine();
  console.tabTo(left);
  console.printLine(kHeading);

  console.tabTo(left);
  setColours(console, layout.scheme.indent);
  console.print(text::blanks(layout.indentBlanks));
  setColours(console, kNormal);

  int day = 1;
  for (const Colours& digits : layout.digitColours) {
    setColours(console, digits);
    console.printUsing("##", day);
    setColours(console, layout.scheme.digits);
    console.print(" ");
    setColours(console, kNormal);
    if (console.column() > lastColumn) {
      console.printLine();
      console.tabTo(left);
    }
    ++day;
  }

  while (console.column() > left && console.column() <= lastColumn) {
    setColours(console, layout.scheme.fill);
    console.print(" ");
    setColours(console, kNormal);
  }
}

}  // namespace

void drawColouredMonth(Console& console, const MonthTable& table, int year, int month, int leftColumn,
                       const CalendarDate& today, const CalendarDate& prompted) {
  draw(console, layoutOf(table, year, month, leftColumn, today, prompted));
}

}  // namespace pel
