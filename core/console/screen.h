#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace pel {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

// The glyph of the cell after a double-width one: the cell belongs to the glyph before it.
inline constexpr char32_t kWideContinuation = 0x110000;  // beyond every code point
// Combining marks a cell keeps over its glyph; further ones are left off the screen.
inline constexpr std::size_t kMaxMarks = 2;

// Colour numbers are those of the 16-colour text palette: 0 black, 1 blue, 2 green, 3 cyan,
// 4 red, 5 magenta, 6 brown, 7 white, 8-15 their bright forms. Backgrounds are 0-7.
//
// Every glyph of the 8-bit character set takes one cell. A double-width glyph (CJK, most
// emoji) takes two: its own cell and a kWideContinuation cell after it, on the same row.
// Combining marks take none: they are kept in `marks` of the cell before them.
struct Cell {
  char32_t glyph = U' ';
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  std::array<char32_t, kMaxMarks> marks{};  // 0 where there is none

  bool operator==(const Cell&) const = default;
};

// The whole visible state of the console: what every backend paints. Rows and columns
// count from 1. Kept as plain data so that a backend (or a signal handler) can copy it.
//
// Each row's cells lie together in one of 25 row slots, and which slot shows which row is a
// table of its own: scrolling a window turns that table round instead of moving every cell,
// so a long listing that scrolls at every line costs what printing it costs. Cells are reached
// through at() only; two screens show the same when sameCells says so, whatever their slots.
struct Screen {
  std::array<Cell, kScreenRows * kScreenColumns> cells{};
  std::array<std::uint8_t, kScreenRows> rowSlots = identityRowSlots();
  int cursorRow = 1;
  int cursorColumn = 1;
  int windowTop = 1;
  int windowBottom = kScreenRows;
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;

  Cell& at(int row, int column) { return cells[cellIndex(row, column)]; }
  const Cell& at(int row, int column) const { return cells[cellIndex(row, column)]; }

  // Rows top+1 to bottom move up by one; row `bottom` then holds what row `top` held, to be
  // blanked by the caller.
  void scrollUp(int top, int bottom);
  // Whether every cell of the two screens is the same (cursor, window and colours aside).
  bool sameCells(const Screen& other) const;

  // The row's glyphs as UTF-8 (a double-width glyph once, marks after their glyph), trailing
  // blanks removed.
  std::string rowText(int row) const;
  // All 25 rows as rowText gives them, each followed by '\n'.
  std::string text() const;

 private:
  static constexpr std::array<std::uint8_t, kScreenRows> identityRowSlots() {
    std::array<std::uint8_t, kScreenRows> slots{};
    for (std::size_t row = 0; row < slots.size(); ++row) slots[row] = static_cast<std::uint8_t>(row);
    return slots;
  }
  std::size_t cellIndex(int row, int column) const {
    return std::size_t{rowSlots[static_cast<std::size_t>(row - 1)]} * kScreenColumns +
           static_cast<std::size_t>(column - 1);
  }
};

}  // namespace pel
