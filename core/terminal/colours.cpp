#include <array>

#include "core/terminal/terminal.h"

namespace pel::terminal {
namespace {

constexpr int kNormalForeground = 7;

// Palette order is blue-green-red in the bit weights (1 blue, 2 green, 4 red); curses/ANSI
// order is red-green-blue (1 red, 2 green, 4 blue): bits 0 and 2 swap.
constexpr std::array<int, 8> kCursesOfPalette{0, 4, 2, 6, 1, 5, 3, 7};

// Pair 0 must be normal text, so the pair number flips the foreground's bits against 7:
// 7 on 0 is pair 0 and every other combination gets a distinct number below 8 * foregrounds.
short pairOf(int foreground, int background) {
  return static_cast<short>((foreground ^ kNormalForeground) * 8 + background);
}

}  // namespace

ColourMode chooseColourMode(const TerminalColours& terminal) {
  if (terminal.noColour || !terminal.hasColours || terminal.colours < 8 || terminal.colourPairs < 64) {
    return ColourMode::monochrome;
  }
  if (terminal.colours >= 16 && terminal.colourPairs >= 128) return ColourMode::sixteen;
  return ColourMode::eight;
}

std::optional<ColourMode> dumpColourMode(bool outputIsTerminal, bool noColour, std::string_view term,
                                         int terminfoColours) {
  if (!outputIsTerminal || noColour || term.empty() || term == "dumb") return std::nullopt;
  if (terminfoColours >= 16) return ColourMode::sixteen;
  if (terminfoColours == 0) return ColourMode::monochrome;
  // 8 colours, or a terminal without a description: the base colours are the safe guess.
  return ColourMode::eight;
}

int cursesColour(int paletteColour) {
  return kCursesOfPalette[static_cast<std::size_t>(paletteColour & 7)] + (paletteColour & 8);
}

CellLook cellLook(ColourMode mode, const Cell& cell) {
  const int foreground = cell.foreground & 15;
  const int background = cell.background & 7;
  switch (mode) {
    case ColourMode::sixteen:
      return {pairOf(foreground, background), false, false};
    case ColourMode::eight:
      return {pairOf(foreground & 7, background), foreground >= 8, false};
    case ColourMode::monochrome:
      break;
  }
  if (cell.glyph == U' ') return {0, false, background != 0};
  const bool normal = foreground == kNormalForeground && background == 0;
  return {0, foreground >= 8, !normal};
}

PairColours pairColours(short pair) { return {(pair / 8) ^ kNormalForeground, pair % 8}; }

int pairCount(ColourMode mode) {
  switch (mode) {
    case ColourMode::sixteen:
      return 128;
    case ColourMode::eight:
      return 64;
    case ColourMode::monochrome:
      break;
  }
  return 0;
}

}  // namespace pel::terminal
