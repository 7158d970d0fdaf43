/*
 * Scrolls by turning the row-to-slot table and reads the screen back through at(), so comparison
 * and text follow the rows as shown, whichever slots hold them.
 */
#include "core/console/screen.h"

#include <algorithm>

#include "core/text/glyphs.h"

namespace pel {

void Screen::scrollUp(int top, int bottom) {
  const auto first = rowSlots.begin() + (top - 1);
  // For rows 1 to 3, slots 0, 1, 2 become 1, 2, 0; no cell is touched.
  std::rotate(first, first + 1, rowSlots.begin() + bottom);
}

bool Screen::sameCells(const Screen& other) const {
  for (int row = 1; row <= kScreenRows; ++row) {
    if (!std::equal(&at(row, 1), &at(row, 1) + kScreenColumns, &other.at(row, 1))) return false;
  }
  return true;
}

std::string Screen::rowText(int row) const {
  // A blank carrying a mark is visible, so it ends the trimming.
  int last = kScreenColumns;
  while (last > 0 && at(row, last).glyph == U' ' && at(row, last).marks[0] == 0) --last;
  std::string text;
  for (int column = 1; column <= last; ++column) {
    const Cell& cell = at(row, column);
    if (cell.glyph == kWideContinuation) continue;
    glyphs::appendUtf8(text, cell.glyph);
    for (const char32_t mark : cell.marks) {
      if (mark != 0) glyphs::appendUtf8(text, mark);
    }
  }
  return text;
}

std::string Screen::text() const {
  std::string all;
  for (int row = 1; row <= kScreenRows; ++row) {
    all += rowText(row);
    all += '\n';
  }
  return all;
}

}  // namespace pel
