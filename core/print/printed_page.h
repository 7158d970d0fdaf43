#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/agenda/agenda.h"

// A printed calendar as drawing: pages of shaded boxes and lines of text at their places, in
// points (1/72 inch) from the page's top left corner. Laid out once, then drawn the same way as
// PDF, PNG or SVG.
namespace pel::print {

struct Box {
  double x = 0, y = 0, width = 0, height = 0;
  double fillGray = -1;     // 0 black to 1 white; below 0 not filled
  double strokeWidth = 0;   // 0: no outline
};

// One line of text: its box's top left corner, the font size in points and its weight.
struct TextLine {
  double x = 0, y = 0;
  double size = 10;
  bool bold = false;
  std::string text;  // UTF-8
};

struct Page {
  double width = 0, height = 0;
  std::vector<Box> boxes;
  std::vector<TextLine> lines;
};

// How the layout learns the size of text: the lines `text` breaks into within `width`
// points at `size` and weight, and the height of one line. Pango answers in print; tests may
// answer with fixed-width arithmetic.
struct TextMeasure {
  std::function<std::vector<std::string>(std::string_view text, double size, bool bold, double width)> wrap;
  std::function<double(double size)> lineHeight;
  // From a line's top to its baseline, where SVG places text.
  std::function<double(double size)> baseline;
};

enum class Paper { a4, letter };
// Landscape: the long side across.
double paperWidth(Paper paper);
double paperHeight(Paper paper);

// What a month's page shows of a program: its name for the months, "March", and the month's
// days with their listings as the agenda gives them.
struct MonthOfListings {
  int year = 0;
  int month = 0;
  std::vector<agenda::DayListings> days;  // every day of the month, in order
};

// The text of a listing as the screens show it: its bytes as UTF-8, every byte that is not
// UTF-8 read as the code page 437 glyph the screens give it, without the separator blank.
std::string shownAsUtf8(std::string_view shown);

// A month's page: the title, the grid from Sunday with each day's listings in its cell (those
// that do not fit end the cell with "+N more" and are listed at the foot of the page), the
// weekend shaded, and the month before and after as small grids in the top right corner.
Page monthPage(const MonthOfListings& month, const std::vector<std::string>& monthNames, Paper paper,
               const TextMeasure& measure);

// A year planner: twelve small months, the days that have reminders in bold and boxed.
Page yearPage(int year, const std::vector<std::vector<bool>>& daysWithReminders,
              const std::vector<std::string>& monthNames, Paper paper, const TextMeasure& measure);

}  // namespace pel::print
