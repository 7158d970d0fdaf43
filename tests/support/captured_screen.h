#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pel::testing {

// A colour as the programs name it: 0-15 in the 16-colour text palette (0 black, 1 blue,
// 4 red, 7 white, 14 yellow, ...), or kDefaultColour where the terminal's default shows.
inline constexpr int kDefaultColour = -1;

struct CellColours {
  int foreground = kDefaultColour;
  int background = kDefaultColour;
  bool operator==(const CellColours&) const = default;
};

struct CapturedCell {
  std::string glyph = " ";  // the cell's character as UTF-8
  CellColours colours;
  bool bold = false;
  bool reverse = false;
};

// A terminal screen as `tmux capture-pane -p -e -N` prints it, taken apart into cells: the
// SGR sequences are followed across cells and line ends, and ANSI colour numbers are turned
// back into palette numbers (ANSI red 31 is palette 4, bright yellow 93 is palette 14).
class CapturedScreen {
 public:
  CapturedScreen() = default;
  static CapturedScreen parse(std::string_view capture);

  int rows() const { return static_cast<int>(cells_.size()); }
  // Rows and columns count from 1; a cell outside the capture is a blank in default colours.
  const CapturedCell& at(int row, int column) const;
  // One row's characters without trailing blanks.
  std::string row(int row) const;
  // Every row without trailing blanks, each followed by a line end, and without the blank
  // rows at the bottom: what a whole-screen assertion compares with.
  std::string text() const;
  // Whether a row holds `part`; rows keep their trailing blanks here.
  bool contains(std::string_view part) const;
  // The colours of `count` cells from (row, column), when they all share one; otherwise the
  // colours of the first cell that differs from the first, so a failure names a cell's look.
  CellColours coloursOf(int row, int column, int count = 1) const;

 private:
  std::vector<std::vector<CapturedCell>> cells_;
};

}  // namespace pel::testing
