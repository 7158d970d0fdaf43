#include "core/terminal/terminal.h"

namespace pel::terminal {
namespace {

bool rowChanged(const Screen& before, const Screen& now, int row) {
  for (int column = 1; column <= kScreenColumns; ++column) {
    if (before.at(row, column) != now.at(row, column)) return true;
  }
  return false;
}

bool rowHoldsText(const Screen& screen, int row) {
  for (int column = 1; column <= kScreenColumns; ++column) {
    const Cell& cell = screen.at(row, column);
    if (cell.glyph != U' ' || cell.marks[0] != 0) return true;
  }
  return false;
}

}  // namespace

bool showsLastRows(const Screen& before, const Screen& now, bool shownBefore) {
  if (now.cursorRow == kScreenRows) return true;
  if (now.cursorRow == 1) return false;
  const bool firstChanged = rowChanged(before, now, 1);
  const bool lastChanged = rowChanged(before, now, kScreenRows);
  if (lastChanged && !firstChanged) return true;
  if (firstChanged && !lastChanged) return false;
  if (!firstChanged) return shownBefore;
  const bool firstHolds = rowHoldsText(now, 1);
  const bool lastHolds = rowHoldsText(now, kScreenRows);
  if (firstHolds != lastHolds) return lastHolds;
  return lastHolds && now.cursorRow > kScreenRows / 2;
}

}  // namespace pel::terminal
