#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/console/screen.h"

namespace pel::testing {

// The whole screen's text as Screen::text() gives it, from a literal of the top rows. The
// literal's first line break (after the opening delimiter) is dropped; rows it does not
// reach are expected empty, so the comparison still covers all 25 rows.
inline std::string wholeScreen(std::string_view topRows) {
  if (!topRows.empty() && topRows.front() == '\n') topRows.remove_prefix(1);
  std::string text(topRows);
  if (!text.empty() && text.back() != '\n') text += '\n';
  int rows = 0;
  for (const char c : text) rows += c == '\n' ? 1 : 0;
  for (; rows < kScreenRows; ++rows) text += '\n';
  return text;
}

// Every cell of `row` from column `from` to column `to` is in `foreground` on `background`.
inline ::testing::AssertionResult coloursAre(const Screen& screen, int row, int from, int to, int foreground,
                                             int background) {
  for (int column = from; column <= to; ++column) {
    const Cell& cell = screen.at(row, column);
    if (cell.foreground != foreground || cell.background != background) {
      return ::testing::AssertionFailure()
             << "cell (" << row << ", " << column << ") is " << static_cast<int>(cell.foreground) << " on "
             << static_cast<int>(cell.background) << ", not " << foreground << " on " << background;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace pel::testing
