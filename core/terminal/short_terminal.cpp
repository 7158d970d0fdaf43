#include "core/terminal/terminal.h"

namespace pel::terminal {
namespace {

bool rowChanged(const Screen& before, const Screen& now, int row) {
  for (int column = 1; column <= kScreenColumns; ++column) {
    if (before.at(row, column) != now.at(row, column)) return true;
  }
  return false;
}

// Glyphs, or blanks in a colour of their own.
bool rowInUse(const Screen& screen, int row) {
  const Cell plain{};
  for (int column = 1; column <= kScreenColumns; ++column) {
    const Cell& cell = screen.at(row, column);
    if (cell.glyph != plain.glyph || cell.marks != plain.marks || cell.background != plain.background)
      return true;
  }
  return false;
}

}  // namespace

bool showsLastRows(const Screen& before, const Screen& now, bool shownBefore) {
  if (now.cursorRow == kScreenRows) return true;
  const bool firstInUse = rowInUse(now, 1);
  const bool lastInUse = rowInUse(now, kScreenRows);
  if (now.cursorRow == 1 && firstInUse) return false;
  if (!lastInUse) return false;
  if (!firstInUse) return true;
  // Both rows hold something: the one written last wins, else the view stays.
  const bool firstChanged = rowChanged(before, now, 1);
  const bool lastChanged = rowChanged(before, now, kScreenRows);
  if (firstChanged != lastChanged) return lastChanged;
  if (!firstChanged) return shownBefore;
  return now.cursorRow > kScreenRows / 2;
}

}  // namespace pel::terminal
