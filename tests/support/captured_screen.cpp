/*
 * Turns a terminal capture into rows of cells and answers questions about their text and colours.
 * Parsing is one pass over the bytes: a line feed closes a row, an escape sequence may change the
 * current pen, and anything else becomes a cell stamped with that pen's look. The queries read the
 * stored cells; those taking a position count from 1 and accept positions outside the capture.
 */
#include "tests/support/captured_screen.h"

#include <array>
#include <cstddef>

namespace pel::testing {
namespace {

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white) as palette numbers.
constexpr std::array<int, 8> kPaletteOfAnsi{0, 4, 2, 6, 1, 5, 3, 7};

struct Pen {
  CellColours colours;
  bool bold = false;
  bool reverse = false;
};

// Any non-digit ends a number and an empty field counts as 0, so empty text gives {0} and a bare
// ESC[m resets the pen, while "1;;31" gives {1, 0, 31}.
std::vector<int> parameters(std::string_view text) {
  std::vector<int> values;
  int value = 0;
  bool any = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      any = true;
    } else {
      values.push_back(any ? value : 0);
      value = 0;
      any = false;
    }
  }
  values.push_back(any ? value : 0);
  return values;
}

// 256-colour numbers 0-15 are the palette's ANSI order too; beyond that no program colour lies.
int paletteOf256(int value) {
  if (value < 8) return kPaletteOfAnsi[static_cast<std::size_t>(value)];
  // The bright half repeats the same order 8 higher: 9 looks up entry 1, which is 4, and gives 12.
  if (value < 16) return kPaletteOfAnsi[static_cast<std::size_t>(value - 8)] + 8;
  return value;
}

// Parameters apply from left to right, so in "0;1;31" the reset comes first and bold and red
// survive it. Codes not listed here leave the pen as it was.
void applySgr(Pen& pen, std::string_view text) {
  const std::vector<int> values = parameters(text);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int v = values[i];
    if (v == 0) {
      pen = Pen{};
    } else if (v == 1) {
      pen.bold = true;
    } else if (v == 22) {
      pen.bold = false;
    } else if (v == 7) {
      pen.reverse = true;
    } else if (v == 27) {
      pen.reverse = false;
    } else if (v >= 30 && v <= 37) {
      pen.colours.foreground = kPaletteOfAnsi[static_cast<std::size_t>(v - 30)];
    } else if (v >= 90 && v <= 97) {
      pen.colours.foreground = kPaletteOfAnsi[static_cast<std::size_t>(v - 90)] + 8;
    } else if (v >= 40 && v <= 47) {
      pen.colours.background = kPaletteOfAnsi[static_cast<std::size_t>(v - 40)];
    } else if (v >= 100 && v <= 107) {
      pen.colours.background = kPaletteOfAnsi[static_cast<std::size_t>(v - 100)] + 8;
    } else if (v == 39) {
      pen.colours.foreground = kDefaultColour;
    } else if (v == 49) {
      pen.colours.background = kDefaultColour;
    } else if ((v == 38 || v == 48) && i + 2 < values.size() && values[i + 1] == 5) {
      const int colour = paletteOf256(values[i + 2]);
      (v == 38 ? pen.colours.foreground : pen.colours.background) = colour;
      // The mode and colour number are used up here; otherwise the 1 in "38;5;1" would be read
      // again as bold.
      i += 2;
    } else if ((v == 38 || v == 48) && i + 4 < values.size() && values[i + 1] == 2) {
      i += 4;  // direct colours are never sent by the programs
    }
  }
}

std::size_t utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// A static cell, so that at() can return a reference that stays valid for positions outside the
// capture.
const CapturedCell& blankCell() {
  static const CapturedCell blank;
  return blank;
}

}  // namespace

CapturedScreen CapturedScreen::parse(std::string_view capture) {
  CapturedScreen screen;
  Pen pen;
  std::vector<CapturedCell> row;
  std::size_t at = 0;
  while (at < capture.size()) {
    const char c = capture[at];
    if (c == '\n') {
      screen.cells_.push_back(std::move(row));
      // A moved-from vector has no guaranteed content, so it is cleared before the next row. The
      // pen is left alone, since colours carry over line ends.
      row.clear();
      ++at;
    } else if (c == '\033') {
      // CSI parameters, then one final byte; only SGR changes the cells.
      if (at + 1 < capture.size() && capture[at + 1] == '[') {
        std::size_t end = at + 2;
        while (end < capture.size() && (capture[end] < 0x40 || capture[end] > 0x7e)) ++end;
        // Only the text between the bracket and the final m is passed on: for ESC[31m that is
        // "31".
        if (end < capture.size() && capture[end] == 'm') applySgr(pen, capture.substr(at + 2, end - at - 2));
        // For a sequence cut off by the end of the capture this lands past the end, which stops
        // the loop.
        at = end + 1;
      } else {
        at += 2;
      }
    } else {
      // A multi-byte character fills one cell, so columns count characters and not bytes. The
      // minimum keeps a character cut short at the end within the capture.
      const std::size_t length = std::min(utf8Length(static_cast<unsigned char>(c)), capture.size() - at);
      row.push_back(
          CapturedCell{std::string(capture.substr(at, length)), pen.colours, pen.bold, pen.reverse});
      at += length;
    }
  }
  // A last row without a line feed still counts, while a capture ending in one gains no extra
  // empty row.
  if (!row.empty()) screen.cells_.push_back(std::move(row));
  return screen;
}

const CapturedCell& CapturedScreen::at(int row, int column) const {
  if (row < 1 || row > rows()) return blankCell();
  const auto& cells = cells_[static_cast<std::size_t>(row - 1)];
  if (column < 1 || column > static_cast<int>(cells.size())) return blankCell();
  return cells[static_cast<std::size_t>(column - 1)];
}

std::string CapturedScreen::row(int row) const {
  std::string line;
  if (row < 1 || row > rows()) return line;
  for (const CapturedCell& cell : cells_[static_cast<std::size_t>(row - 1)]) line += cell.glyph;
  const std::size_t last = line.find_last_not_of(' ');
  // A row of blanks has no last character to keep and is erased from 0, which lets text()
  // recognise it as empty.
  line.erase(last == std::string::npos ? 0 : last + 1);
  return line;
}

std::string CapturedScreen::text() const {
  int lastRow = rows();
  while (lastRow > 0 && row(lastRow).empty()) --lastRow;
  std::string all;
  for (int r = 1; r <= lastRow; ++r) {
    all += row(r);
    all += '\n';
  }
  return all;
}

bool CapturedScreen::contains(std::string_view part) const {
  // Whole rows, trailing blanks included: a prompt such as "? " ends in one.
  for (const auto& cells : cells_) {
    std::string line;
    for (const CapturedCell& cell : cells) line += cell.glyph;
    // Each row is searched by itself, so text running over a line end is not found.
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

CellColours CapturedScreen::coloursOf(int row, int column, int count) const {
  const CellColours first = at(row, column).colours;
  // Cells beyond the row's end compare as default colours, so a coloured run shorter than count is
  // reported as differing.
  for (int c = column + 1; c < column + count; ++c) {
    if (!(at(row, c).colours == first)) return at(row, c).colours;
  }
  return first;
}

}  // namespace pel::testing
