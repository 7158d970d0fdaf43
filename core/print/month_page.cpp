/*
 * Lays out a month page and a year page as lists of boxes and positioned text lines, without
 * drawing anything; heights and line breaks come from the TextMeasure passed in. A month page is
 * built in rounds: the grid fills its day cells and hands back the listings that do not fit, these
 * set the height of a foot, and the grid is laid out again above that foot. The year page needs
 * one pass, as it only marks days and prints no listings.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "core/calendar/calendar.h"
#include "core/print/printed_page.h"
#include "core/text/glyphs.h"

namespace pel::print {
namespace {

// Sizes and distances in this layout are in points, 72 to the inch, with y growing downwards.
constexpr double kMargin = 28;
constexpr double kTitleSize = 22;
constexpr double kHeaderSize = 9;
constexpr double kDayNumberSize = 9;
constexpr double kListingSize = 7;
constexpr double kFootSize = 7;
constexpr double kSmallSize = 6;
constexpr double kCellPadding = 3;
constexpr double kWeekendGray = 0.9;
constexpr int kFootColumns = 3;

// Indexed by weekday with Sunday as 0, which is also the leftmost column of each grid.
constexpr const char* kWeekdayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kShortWeekdays[] = {"S", "M", "T", "W", "T", "F", "S"};

int weekdayOfFirst(int year, int month) { return weekdayOf(CivilDate{year, month, 1}); }

// A small month grid: its title and its days under one-letter weekdays; its top left at x, y.
void smallMonth(Page& page, double x, double y, int year, int month, const std::vector<std::string>& monthNames) {
  // Seven columns of 10 make the grid 70 wide, which fits the 85 and 75 points monthPage leaves
  // for its two small months.
  const double cell = 10;
  page.lines.push_back(TextLine{x, y, kSmallSize + 1, true, monthNames[month - 1] + ", " + std::to_string(year)});
  y += 10;
  for (int d = 0; d < 7; ++d) page.lines.push_back(TextLine{x + d * cell, y, kSmallSize, true, kShortWeekdays[d]});
  y += 8;
  const int first = weekdayOfFirst(year, month);
  const int days = gregorianMonthLength(year, month);
  for (int day = 1; day <= days; ++day) {
    // Counts cells from the Sunday that opens the grid. In a month starting on Wednesday (3), day
    // 5 is slot 7: column 0 of the second week.
    const int slot = first + day - 1;
    const int week = slot / 7;
    page.lines.push_back(
        TextLine{x + (slot % 7) * cell, y + week * 8, kSmallSize, false, std::to_string(day)});
  }
}

// A listing its cell had no room for, kept unwrapped because the foot's columns have another
// width.
struct Overflow {
  int day = 0;
  std::string text;
};

// Lays the grid out in the height left above the foot; what does not fit goes to `overflow`.
void grid(Page& page, const MonthOfListings& month, double top, double bottom, const TextMeasure& measure,
          std::vector<Overflow>& overflow) {
  const double left = kMargin;
  const double width = (page.width - 2 * kMargin) / 7;
  const int first = weekdayOfFirst(month.year, month.month);
  const int days = static_cast<int>(month.days.size());
  // Rounds up to whole weeks: 31 days from a Saturday give (6 + 31 + 6) / 7 = 6 rows, 28 days from
  // a Sunday give 4. The rows share the height, so fewer weeks mean taller cells.
  const int rows = (first + days + 6) / 7;
  const double headerHeight = measure.lineHeight(kHeaderSize) + 4;
  for (int d = 0; d < 7; ++d) page.lines.push_back(TextLine{left + d * width + kCellPadding, top, kHeaderSize, true, kWeekdayNames[d]});
  top += headerHeight;
  const double height = (bottom - top) / rows;
  const double line = measure.lineHeight(kListingSize);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < 7; ++column) {
      const bool weekend = column == 0 || column == 6;
      // Cells before the first day and after the last are drawn too, empty. A fill of -1 leaves
      // weekdays unpainted.
      page.boxes.push_back(Box{left + column * width, top + row * height, width, height, weekend ? kWeekendGray : -1, 0.5});
    }
  }
  const double textWidth = width - 2 * kCellPadding;
  for (int day = 1; day <= days; ++day) {
    const int slot = first + day - 1;
    const int week = slot / 7;
    const double x = left + (slot % 7) * width + kCellPadding;
    const double y = top + week * height + 2;
    page.lines.push_back(TextLine{x, y, kDayNumberSize, true, std::to_string(day)});
    double at = y + measure.lineHeight(kDayNumberSize) + 1;
    const double end = top + (week + 1) * height - 2;
    const std::vector<agenda::Listing>& listings = month.days[static_cast<std::size_t>(day - 1)].listings;
    std::vector<std::vector<std::string>> wrapped;
    for (const agenda::Listing& listing : listings)
      wrapped.push_back(measure.wrap(shownAsUtf8(listing.shown), kListingSize, false, textWidth));
    // How many listings fit whole; when not all do, one line is kept for "+N more".
    std::size_t fitting = 0;
    // Height taken by the listings counted in `fitting`; the two must change together.
    double used = 0;
    for (; fitting < wrapped.size(); ++fitting) {
      const double needed = static_cast<double>(wrapped[fitting].size()) * line;
      // Listings keep their order: the first that does not fit ends the count, even if a shorter
      // one follows. The 0.01 absorbs rounding in the sums, so an exact fit still counts.
      if (at + used + needed > end + 0.01) break;
      used += needed;
    }
    if (fitting < wrapped.size()) {
      // Gives up listings from the end until a line is free. With room for five lines and listings
      // of 2, 3 and 1 lines, the first two fill the cell, so the second is dropped and the cell
      // shows one listing and "+2 more".
      while (fitting > 0 && at + used + line > end + 0.01) {
        --fitting;
        used -= static_cast<double>(wrapped[fitting].size()) * line;
      }
    }
    for (std::size_t i = 0; i < fitting; ++i) {
      for (const std::string& text : wrapped[i]) {
        page.lines.push_back(TextLine{x, at, kListingSize, false, text});
        at += line;
      }
    }
    if (fitting < wrapped.size()) {
      page.lines.push_back(TextLine{x, at, kListingSize, true, "+" + std::to_string(wrapped.size() - fitting) + " more"});
      // `wrapped` and `listings` share their indexes, so the foot receives exactly the listings
      // counted in "+N more".
      for (std::size_t i = fitting; i < listings.size(); ++i) overflow.push_back(Overflow{day, shownAsUtf8(listings[i].shown)});
    }
  }
}

}  // namespace

// Landscape sheets: Letter is 11 by 8.5 inches, 792 by 612 points, and A4 is 297 by 210
// millimetres.
double paperWidth(Paper paper) { return paper == Paper::a4 ? 841.89 : 792; }
double paperHeight(Paper paper) { return paper == Paper::a4 ? 595.28 : 612; }

// Drops one leading space if there is one, then decodes glyph by glyph and writes each as UTF-8,
// advancing by the length the decoder reports.
std::string shownAsUtf8(std::string_view shown) {
  if (!shown.empty() && shown.front() == ' ') shown.remove_prefix(1);
  std::string text;
  for (std::size_t i = 0; i < shown.size();) {
    const glyphs::Decoded cell = glyphs::decodeAt(shown, i);
    glyphs::appendUtf8(text, cell.glyph);
    i += cell.length;
  }
  return text;
}

// `monthNames` must hold twelve names, January first, and `month.days` one entry per day from the
// 1st on, since the grid takes its number of days from there.
Page monthPage(const MonthOfListings& month, const std::vector<std::string>& monthNames, Paper paper,
               const TextMeasure& measure) {
  const double footLine = measure.lineHeight(kFootSize);
  // Each column gives up 6 points as a gap to the next: on A4, 785.89 / 3 - 6 is about 256.
  const double footColumnWidth = (paperWidth(paper) - 2 * kMargin) / kFootColumns - 6;
  // The foot takes what the cells could not hold; it is measured, then the grid laid out again
  // above it, until the two agree.
  double footHeight = 0;
  Page page;
  std::vector<Overflow> overflow;
  std::vector<std::vector<std::string>> footEntries;
  for (int round = 0; round < 6; ++round) {
    // Each round starts from an empty page and an empty overflow; otherwise the texts of the
    // earlier round would stay and print twice.
    page = Page{paperWidth(paper), paperHeight(paper), {}, {}};
    overflow.clear();
    page.lines.push_back(TextLine{kMargin, kMargin - 6, kTitleSize, true,
                                  monthNames[month.month - 1] + ", " + std::to_string(month.year)});
    // The neighbouring months cross the year's end: January 2027 is flanked by December 2026 and
    // February 2027.
    const int beforeMonth = month.month == 1 ? 12 : month.month - 1;
    const int beforeYear = month.month == 1 ? month.year - 1 : month.year;
    const int afterMonth = month.month == 12 ? 1 : month.month + 1;
    const int afterYear = month.month == 12 ? month.year + 1 : month.year;
    smallMonth(page, page.width - kMargin - 160, kMargin - 12, beforeYear, beforeMonth, monthNames);
    smallMonth(page, page.width - kMargin - 75, kMargin - 12, afterYear, afterMonth, monthNames);
    // Clears the small months: they start 12 above the margin and use 18 for their headings and up
    // to 6 * 8 = 48 for weeks, so they end 54 below it.
    const double top = kMargin + 62;
    const double bottom = page.height - kMargin - footHeight;
    grid(page, month, top, bottom, measure, overflow);
    footEntries.clear();
    std::size_t footLines = 0;
    for (const Overflow& entry : overflow) {
      footEntries.push_back(measure.wrap(std::to_string(entry.day) + " " + monthNames[month.month - 1].substr(0, 3) +
                                             ": " + entry.text,
                                         kFootSize, false, footColumnWidth));
      footLines += footEntries.back().size();
    }
    // Lines are shared over three columns and rounded up, plus two lines for the heading and the
    // space around it: 10 lines need 4 + 2 = 6 line heights.
    const double needed = overflow.empty() ? 0
                                           : (std::ceil(static_cast<double>(footLines) / kFootColumns) + 2) * footLine;
    // The foot already reserved holds everything, so the grid just laid out and the foot agree.
    if (needed <= footHeight + 0.01) break;
    // Never more than half the page: a month so full lists the rest in its columns as far as
    // they go, and says how many are left.
    footHeight = std::min(needed, page.height / 2);
    if (footHeight >= page.height / 2 && round > 0) break;
  }
  if (!overflow.empty()) {
    double y = page.height - kMargin - footHeight + footLine * 0.5;
    page.lines.push_back(TextLine{kMargin, y, kFootSize, true, "Not shown in their days:"});
    y += footLine;
    const double bottom = page.height - kMargin;
    // Recovers the rows from the foot's height. In the example of 6 line heights, 1.5 go to the
    // gap and heading, and the remaining 4.5 round down to 4 rows.
    const std::size_t perColumn =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::floor((bottom - y) / footLine + 0.01)));
    std::size_t column = 0;
    std::size_t row = 0;
    std::size_t shown = 0;
    for (const std::vector<std::string>& entry : footEntries) {
      // An entry is not split between columns: with 4 rows and 3 used, an entry of two lines
      // starts the next column.
      if (row + entry.size() > perColumn) {
        ++column;
        row = 0;
      }
      // The first entry that would need a fourth column ends the foot; it and those after it are
      // only counted.
      if (column >= kFootColumns) break;
      for (const std::string& text : entry) {
        page.lines.push_back(TextLine{kMargin + column * (footColumnWidth + 6), y + row * footLine, kFootSize, false, text});
        ++row;
      }
      // Counts entries, not lines, as the closing "and N more" does.
      ++shown;
    }
    if (shown < footEntries.size()) {
      page.lines.push_back(TextLine{page.width - kMargin - 120, bottom - footLine, kFootSize, true,
                                    "and " + std::to_string(footEntries.size() - shown) + " more not shown"});
    }
  }
  return page;
}

// `daysWithReminders` is indexed by month - 1 and then day - 1, so it needs twelve rows, each as
// long as its month.
Page yearPage(int year, const std::vector<std::vector<bool>>& daysWithReminders,
              const std::vector<std::string>& monthNames, Paper paper, const TextMeasure& measure) {
  Page page{paperWidth(paper), paperHeight(paper), {}, {}};
  page.lines.push_back(TextLine{kMargin, kMargin - 6, kTitleSize, true, std::to_string(year)});
  const double top = kMargin + 34;
  const double columnWidth = (page.width - 2 * kMargin) / 4;
  const double rowHeight = (page.height - top - kMargin) / 3;
  // Taking 16 off the column keeps neighbouring months apart. On Letter a cell is (184 - 16) / 7 =
  // 24 wide; the cap of 26 limits it on wider paper.
  const double cell = std::min((columnWidth - 16) / 7, 26.0);
  // Two title heights are set aside for the month's name and weekday letters. A month spans at
  // most six weeks, so dividing by seven leaves space before the next row of months.
  const double line = std::min((rowHeight - 2 * measure.lineHeight(11)) / 7, 18.0);
  for (int month = 1; month <= 12; ++month) {
    const int row = (month - 1) / 4;
    const double x = kMargin + ((month - 1) % 4) * columnWidth;
    double y = top + row * rowHeight;
    page.lines.push_back(TextLine{x, y, 11, true, monthNames[month - 1]});
    y += measure.lineHeight(11) + 2;
    for (int d = 0; d < 7; ++d) page.lines.push_back(TextLine{x + d * cell, y, 7, true, kShortWeekdays[d]});
    y += measure.lineHeight(7) + 2;
    const int first = weekdayOfFirst(year, month);
    const int days = gregorianMonthLength(year, month);
    for (int day = 1; day <= days; ++day) {
      const int slot = first + day - 1;
      const int week = slot / 7;
      const double dx = x + (slot % 7) * cell;
      const double dy = y + week * line;
      const bool marked = daysWithReminders[static_cast<std::size_t>(month - 1)][static_cast<std::size_t>(day - 1)];
      // A weekend is filled without an outline and a marked day outlined without a fill, so a
      // marked weekend day shows both. The box starts slightly left of and above the number to
      // frame it.
      if (slot % 7 == 0 || slot % 7 == 6) page.boxes.push_back(Box{dx - 2, dy - 1, cell, line, kWeekendGray, 0});
      if (marked) page.boxes.push_back(Box{dx - 2, dy - 1, cell, line, -1, 0.8});
      page.lines.push_back(TextLine{dx, dy, 8, marked, std::to_string(day)});
    }
  }
  return page;
}

}  // namespace pel::print
