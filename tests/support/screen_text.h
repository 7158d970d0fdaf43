#pragma once

#include <string>

#include "core/console/screen.h"

namespace pel::testing {

// Rows `first` to `last` as rowText gives them, each followed by '\n', so that a test can
// compare a band of the screen with one multi-line literal.
inline std::string rowsText(const Screen& screen, int first, int last) {
  std::string text;
  for (int row = first; row <= last; ++row) text += screen.rowText(row) + "\n";
  return text;
}

// The screen's text up to its last row that is not blank.
inline std::string shownText(const Screen& screen) {
  int last = kScreenRows;
  while (last > 0 && screen.rowText(last).empty()) --last;
  return rowsText(screen, 1, last);
}

}  // namespace pel::testing
