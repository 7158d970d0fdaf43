#include "core/console/console.h"

#include <algorithm>

#include "core/console/number_format.h"
#include "core/errors/runtime_error.h"
#include "core/text/glyphs.h"

namespace pel {

Console::Console(Backend& backend) : backend_(backend) {}

void Console::putGlyph(char32_t glyph) {
  const int width = glyphs::cellWidth(glyph);
  if (width == 0 && screen_.cursorColumn > 1) {
    joinMark(glyph);
    return;
  }
  // A double-width glyph never straddles the row's end: it goes to the next row whole.
  if (width == 2 && screen_.cursorColumn == kScreenColumns) newLine();
  const Cell blank{U' ', screen_.foreground, screen_.background};
  Cell cell{glyph, screen_.foreground, screen_.background};
  // A mark with nothing before it on the row stands over a blank of its own.
  if (width == 0) cell = Cell{U' ', screen_.foreground, screen_.background, {glyph, 0}};
  writeCell(screen_.cursorColumn, cell);
  if (width == 2) {
    advanceCursor();
    writeCell(screen_.cursorColumn, Cell{kWideContinuation, blank.foreground, blank.background});
  }
  advanceCursor();
}

void Console::advanceCursor() {
  if (screen_.cursorColumn < kScreenColumns) {
    ++screen_.cursorColumn;
  } else {
    newLine();
  }
}

// Writing over one half of a double-width glyph blanks its other half, as terminals do, so
// that a row never holds half a glyph.
void Console::writeCell(int column, const Cell& cell) {
  const int row = screen_.cursorRow;
  Cell& target = screen_.at(row, column);
  if (target.glyph == kWideContinuation && column > 1) {
    Cell& lead = screen_.at(row, column - 1);
    lead = Cell{U' ', lead.foreground, lead.background};
  }
  if (column < kScreenColumns && screen_.at(row, column + 1).glyph == kWideContinuation) {
    Cell& rest = screen_.at(row, column + 1);
    rest = Cell{U' ', rest.foreground, rest.background};
  }
  target = cell;
}

// A combining mark joins the glyph before the cursor (a double-width one through its second
// cell); marks beyond the cell's room are left off.
void Console::joinMark(char32_t mark) {
  int column = screen_.cursorColumn - 1;
  if (screen_.at(screen_.cursorRow, column).glyph == kWideContinuation && column > 1) --column;
  for (char32_t& slot : screen_.at(screen_.cursorRow, column).marks) {
    if (slot == 0) {
      slot = mark;
      return;
    }
  }
}

void Console::dropLastMark() {
  if (screen_.cursorColumn == 1) return;
  int column = screen_.cursorColumn - 1;
  if (screen_.at(screen_.cursorRow, column).glyph == kWideContinuation && column > 1) --column;
  auto& marks = screen_.at(screen_.cursorRow, column).marks;
  for (auto slot = marks.rbegin(); slot != marks.rend(); ++slot) {
    if (*slot != 0) {
      *slot = 0;
      return;
    }
  }
}

void Console::newLine() {
  screen_.cursorColumn = 1;
  if (screen_.cursorRow < screen_.windowBottom) {
    ++screen_.cursorRow;
  } else {
    scrollWindow();
  }
}

// As the PC's video BIOS scrolls: the rows above move up within the window and the new bottom
// row is blank in the current colours, so a coloured background stays coloured.
void Console::scrollWindow() {
  screen_.scrollUp(screen_.windowTop, screen_.windowBottom);
  blankRows(screen_.windowBottom, screen_.windowBottom);
  screen_.cursorRow = screen_.windowBottom;
}

void Console::blankRows(int top, int bottom) {
  const Cell blank{U' ', screen_.foreground, screen_.background};
  // A row's cells lie together.
  for (int row = top; row <= bottom; ++row) std::fill_n(&screen_.at(row, 1), kScreenColumns, blank);
}

void Console::clear() {
  blankRows(screen_.windowTop, screen_.windowBottom);
  screen_.cursorRow = screen_.windowTop;
  screen_.cursorColumn = 1;
}

void Console::setWindow(int top, int bottom) {
  if (top < 1 || bottom > kScreenRows || top > bottom) throwIllegalFunctionCall("scrolling window rows 1-25");
  screen_.windowTop = top;
  screen_.windowBottom = bottom;
  screen_.cursorRow = top;
  screen_.cursorColumn = 1;
}

void Console::resetWindow() { setWindow(1, kScreenRows); }

void Console::setColour(int foreground) { setColour(foreground, screen_.background); }

void Console::setColour(int foreground, int background) {
  if (foreground < 0 || foreground > 15 || background < 0 || background > 7) {
    throwIllegalFunctionCall("colours 0-15 on 0-7");
  }
  screen_.foreground = static_cast<std::uint8_t>(foreground);
  screen_.background = static_cast<std::uint8_t>(background);
}

void Console::place(int row) { place(row, screen_.cursorColumn); }

void Console::place(int row, int column) {
  if (row < screen_.windowTop || row > screen_.windowBottom || column < 1 || column > kScreenColumns) {
    throwIllegalFunctionCall("cursor outside the scrolling window");
  }
  screen_.cursorRow = row;
  screen_.cursorColumn = column;
}

void Console::print(std::string_view text) {
  for (std::size_t position = 0; position < text.size();) {
    const glyphs::Decoded decoded = glyphs::decodeAt(text, position);
    putGlyph(decoded.glyph);
    position += decoded.length;
  }
}

void Console::printLine(std::string_view text) {
  print(text);
  newLine();
}

void Console::printInteger(long long value) { print(number_format::printedInteger(value)); }

void Console::printReal(double value) { print(number_format::printedReal(value)); }

void Console::printUsing(std::string_view pattern, double value) {
  print(number_format::usingText(pattern, value));
}

void Console::tabTo(int column) {
  // Beyond the row a tab stop wraps round it, as on the PC; below column 1 it means column 1.
  if (column < 1) column = 1;
  if (column > kScreenColumns) column = (column - 1) % kScreenColumns + 1;
  if (screen_.cursorColumn > column) newLine();
  while (screen_.cursorColumn < column) putGlyph(U' ');
}

}  // namespace pel
