#include "core/console/screen.h"

#include "core/console/glyphs.h"

namespace pel {

std::string Screen::rowText(int row) const {
  int last = kScreenColumns;
  while (last > 0 && at(row, last).glyph == U' ') --last;
  std::string text;
  for (int column = 1; column <= last; ++column) glyphs::appendUtf8(text, at(row, column).glyph);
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
