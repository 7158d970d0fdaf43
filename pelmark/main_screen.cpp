#include "pelmark/main_screen.h"

#include "core/files/record_scan.h"
#include "core/grid/month_grid.h"
#include "pelmark/reminder_rules.h"

namespace pel {

namespace {

constexpr int kNormalColour = 7;
constexpr int kKeyColour = 15;
constexpr int kDatedColour = 15;
constexpr int kNoticeColour = 14;

constexpr int kLegendRow = 13;
constexpr int kMessageRow = 16;
constexpr int kReminderTop = 17;
constexpr int kScreenBottom = 25;
constexpr int kRemindersPerPage = 8;

// Left columns of the three grids: preceding, selected, following month.
constexpr int kPrecedingColumn = 1;
constexpr int kSelectedColumn = 28;
constexpr int kFollowingColumn = 55;

struct YearMonth {
  int year = 0;
  int month = 0;
};

void foldMonth(CalendarDate& date) {
  if (date.month == 0) {
    date.month = 12;
    --date.year;
  } else if (date.month == 13) {
    date.month = 1;
    ++date.year;
  }
}

YearMonth precedingOf(const CalendarDate& date) {
  if (date.month == 1) return {date.year - 1, 12};
  return {date.year, date.month - 1};
}

YearMonth followingOf(const CalendarDate& date) {
  if (date.month == 12) return {date.year + 1, 1};
  return {date.year, date.month + 1};
}

// A piece of the legend: its text and whether it is a key letter.
struct LegendPiece {
  std::string_view text;
  bool key;
};

void printLegendRow(Console& console, std::initializer_list<LegendPiece> pieces) {
  for (const LegendPiece& piece : pieces) {
    console.setColour(piece.key ? kKeyColour : kNormalColour);
    console.print(piece.text);
  }
  console.setColour(kNormalColour);
  console.printLine();
}

void printLegend(Console& console) {
  printLegendRow(console, {{"T", true},
                           {"oday, ", false},
                           {"Q", true},
                           {"uit, ", false},
                           {"N", true},
                           {"ewdate, Arrows, ", false},
                           {"A", true},
                           {"dd or ", false},
                           {"P", true},
                           {"urge", false}});
  printLegendRow(console,
                 {{"F", true}, {"irst date ", false}, {"S", true}, {"econd date for days between", false}});
  printLegendRow(console, {{" F,S and A are used AFTER selecting a date", false}});
}

// Gives how many lines the last page lists.
int listReminders(Console& console, RecordScan& file, const PelmarkState& state) {
  const MondayMonthFacts facts = mondayMonthFacts(state.table, state.selected.year, state.selected.month);
  const ReminderDay day{state.selected.year, state.selected.month, state.selected.day, facts.weekdayOfFirst};
  const DayRules rules(day);
  int shown = 0;
  // Records due on no rule are passed over from their first characters.
  file.forEach([&rules](std::string_view start) { return rules.anyDue(start); },
               [&](std::string_view record) {
                 for (const ReminderListing& listing : remindersDue(record, day)) {
                   if (listing.highlighted) console.setColour(kDatedColour);
                   console.printLine(listing.shown);
                   if (listing.highlighted) console.setColour(kNormalColour);
                   ++shown;
                 }
                 if (shown == kRemindersPerPage) {
                   console.askText("more - Hit ENTER", AskForm::plain);
                   shown = 0;
                   console.clear();
                 }
               });
  return shown;
}

}  // namespace

int drawMainScreen(Console& console, PelmarkState& state) {
  console.clear();
  foldMonth(state.selected);
  const YearMonth preceding = precedingOf(state.selected);
  const YearMonth following = followingOf(state.selected);
  const CalendarDate today = todayOf(state);

  // Side-by-side grids go from right to left: each one's tabs blank what lies to its left.
  drawColouredMonth(console, state.table, following.year, following.month, kFollowingColumn, today,
                    state.prompted);
  drawColouredMonth(console, state.table, state.selected.year, state.selected.month, kSelectedColumn, today,
                    state.prompted);
  state.selectedSerial = serialOfSelected(state);
  drawColouredMonth(console, state.table, preceding.year, preceding.month, kPrecedingColumn, today,
                    state.prompted);

  console.printLine();
  console.place(kLegendRow, 1);
  printLegend(console);
  console.printLine();

  // Opened before the window narrows, so that a missing file leaves the default window.
  RecordScan file(state.program.fileName);
  console.setWindow(kReminderTop, kScreenBottom);
  const int listed = listReminders(console, file, state);
  console.resetWindow();
  return kReminderTop + listed;
}

void showNotice(Console& console, std::string_view message, int freeRow) {
  // Kept within rows 16-24 so that printing it never scrolls the grids away.
  constexpr int kWidth = 80;
  constexpr int kLastNoticeRow = kScreenBottom - 1;
  constexpr std::size_t kNoticeRoom = std::size_t{8} * kWidth;
  message = message.substr(0, kNoticeRoom);
  const int rows = static_cast<int>((message.size() + kWidth - 1) / kWidth);
  // One row fits the message row; a longer notice goes below the listed reminders rather than
  // over them, where there is room for it.
  const bool below = rows > 1 && freeRow > kReminderTop && freeRow + rows - 1 <= kLastNoticeRow;
  console.resetWindow();
  console.place(below ? freeRow : kMessageRow, 1);
  console.setColour(kNoticeColour, 0);
  console.printLine(message);
  console.setColour(kNormalColour, 0);
}

}  // namespace pel
