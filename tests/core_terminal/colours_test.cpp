/*
 * Checks the path from a terminal's abilities to what one cell looks like on it: first the choice
 * of a colour mode, then the palette's translation to curses numbers, then the pair and attributes
 * a cell gets in each mode. The two modes with colour share one helper that walks through their
 * combinations, while monochrome, which has just pair 0 to work with, is checked cell by cell.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <set>

#include "core/terminal/terminal.h"

namespace pel::terminal {
namespace {

struct ModeCase {
  TerminalColours terminal;
  ColourMode mode;
};

// How a case is named in test listings and failures.
void PrintTo(const ModeCase& c, std::ostream* os) {
  *os << "has_colors " << c.terminal.hasColours << ", COLORS " << c.terminal.colours << ", COLOR_PAIRS "
      << c.terminal.colourPairs << ", NO_COLOR " << c.terminal.noColour;
}

class ColourModeChoice : public ::testing::TestWithParam<ModeCase> {};

// Sixteen colours need 16 x 8 = 128 pairs and eight need 8 x 8 = 64. So 256 colours with 64 pairs
// fall back to eight, and 8 colours with 16 pairs to monochrome.
TEST_P(ColourModeChoice, FitsTheTerminal) {
  EXPECT_EQ(chooseColourMode(GetParam().terminal), GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(Table, ColourModeChoice,
                         ::testing::Values(
                             // tmux-256color, xterm-256color
                             ModeCase{{true, 256, 65536, false}, ColourMode::sixteen},
                             ModeCase{{true, 16, 256, false}, ColourMode::sixteen},
                             // xterm, screen, linux
                             ModeCase{{true, 8, 64, false}, ColourMode::eight},
                             // many colours but too few pairs for all 128 combinations
                             ModeCase{{true, 256, 64, false}, ColourMode::eight},
                             // vt100
                             ModeCase{{false, 0, 0, false}, ColourMode::monochrome},
                             ModeCase{{true, 8, 16, false}, ColourMode::monochrome},
                             ModeCase{{true, 256, 65536, true}, ColourMode::monochrome}));

// An empty result means no colour codes at all, which is not the same as monochrome: vt100 with 0
// colours still gets a mode. A count of -1 for an unknown terminal gives eight colours.
TEST(DumpColours, OnlyOnATerminalWithoutNoColour) {
  EXPECT_EQ(dumpColourMode(false, false, "xterm-256color", 256), std::nullopt);
  EXPECT_EQ(dumpColourMode(true, true, "xterm-256color", 256), std::nullopt);
  EXPECT_EQ(dumpColourMode(true, false, "dumb", 8), std::nullopt);
  EXPECT_EQ(dumpColourMode(true, false, "", 8), std::nullopt);
  EXPECT_EQ(dumpColourMode(true, false, "xterm-256color", 256), ColourMode::sixteen);
  EXPECT_EQ(dumpColourMode(true, false, "xterm", 8), ColourMode::eight);
  EXPECT_EQ(dumpColourMode(true, false, "vt100", 0), ColourMode::monochrome);
  EXPECT_EQ(dumpColourMode(true, false, "no-such-terminal", -1), ColourMode::eight);
}

// The two numberings differ by swapping bits 0 and 2, while bit 3, the brightness, stays put. Cyan
// 3 (011) becomes 6 (110), and 11, its bright form, becomes 14.
TEST(CursesColours, SwapBlueAndRedAndKeepBrightness) {
  // palette: 0 black 1 blue 2 green 3 cyan 4 red 5 magenta 6 brown 7 white
  // curses:  0 black 1 red  2 green 3 yellow 4 blue 5 magenta 6 cyan 7 white
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int palette = 0; palette < 16; ++palette)
    EXPECT_EQ(cursesColour(palette), expected[palette]) << palette;
}

// The default glyph is not a blank, because monochrome ignores the foreground of a blank.
Cell cell(int foreground, int background, char32_t glyph = U'x') {
  return {glyph, static_cast<std::uint8_t>(foreground), static_cast<std::uint8_t>(background)};
}

// Every colour combination gets a pair of its own, within the pairs set up, and the pair
// stands for the combination's colours; normal text is pair 0 (the terminal's default pair).
void expectPairsCoverEveryCombination(ColourMode mode, int foregrounds) {
  std::set<short> seen;
  for (int foreground = 0; foreground < foregrounds; ++foreground) {
    for (int background = 0; background < 8; ++background) {
      const CellLook look = cellLook(mode, cell(foreground, background));
      EXPECT_GE(look.pair, 0);
      EXPECT_LT(look.pair, pairCount(mode));
      // The insertion fails when an earlier combination already took this pair.
      EXPECT_TRUE(seen.insert(look.pair).second) << foreground << "/" << background;
      // pairColours has to undo cellLook: the pair number alone must lead back to both colours.
      EXPECT_EQ(pairColours(look.pair).foreground, foreground);
      EXPECT_EQ(pairColours(look.pair).background, background);
      EXPECT_FALSE(look.reverse);
    }
  }
  EXPECT_EQ(cellLook(mode, cell(7, 0)).pair, 0);
}

// Foreground 14 has a pair of its own here, so bold is not needed to make it bright.
TEST(CellLooks, SixteenColoursUseAPairForEachCombination) {
  expectPairsCoverEveryCombination(ColourMode::sixteen, 16);
  EXPECT_FALSE(cellLook(ColourMode::sixteen, cell(14, 1)).bold);
}

// Only foregrounds 0 to 7 have pairs. Foreground 14 is 8 + 6, so it takes the pair of 6 on the
// same background and adds bold.
TEST(CellLooks, EightColoursShowBrightForegroundsAsBold) {
  expectPairsCoverEveryCombination(ColourMode::eight, 8);
  EXPECT_EQ(cellLook(ColourMode::eight, cell(14, 1)),
            (CellLook{cellLook(ColourMode::eight, cell(6, 1)).pair, true, false}));
  EXPECT_FALSE(cellLook(ColourMode::eight, cell(6, 1)).bold);
}

// With no colours, a background other than 0 or a foreground whose low three bits are not 7 shows
// as reverse, and brightness as bold. Foreground 14 on 0 is both: bright, and 6 without the
// brightness.
TEST(CellLooks, MonochromeReversesWhatIsNotNormalText) {
  EXPECT_EQ(cellLook(ColourMode::monochrome, cell(7, 0)), (CellLook{0, false, false}));
  EXPECT_EQ(cellLook(ColourMode::monochrome, cell(4, 0)), (CellLook{0, false, true}));
  EXPECT_EQ(cellLook(ColourMode::monochrome, cell(7, 1)), (CellLook{0, false, true}));
  EXPECT_EQ(cellLook(ColourMode::monochrome, cell(14, 0)), (CellLook{0, true, true}));
  // A blank shows only its background.
  EXPECT_EQ(cellLook(ColourMode::monochrome, cell(14, 0, U' ')), (CellLook{0, false, false}));
  // The background still counts for a blank, so a coloured empty area stays visible as reversed
  // cells.
  EXPECT_EQ(cellLook(ColourMode::monochrome, cell(7, 4, U' ')), (CellLook{0, false, true}));
}

}  // namespace
}  // namespace pel::terminal
