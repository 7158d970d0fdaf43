/*
 * Fills a Screen cell by cell and compares the text that renderScreen makes of it, first without a
 * colour mode and then with three modes that add escape sequences. Rows and columns count from 1,
 * and the text of a row loses its trailing blanks unless their background is coloured. The last
 * tests hand renderScreenInto a buffer of their own and check the byte count it returns.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/terminal/terminal.h"

namespace pel::terminal {
namespace {

// Moves on one column per code point and does no wrapping or range check, so the text has to fit
// between the start column and the end of the row. The default colours, 7 on 0, are the ones the
// colour modes send without a sequence.
void put(Screen& screen, int row, int column, std::u32string_view text, int foreground = 7,
         int background = 0) {
  for (const char32_t glyph : text) {
    screen.at(row, column++) = {glyph, static_cast<std::uint8_t>(foreground),
                                static_cast<std::uint8_t>(background)};
  }
}

std::string emptyLines(int count) { return std::string(static_cast<std::size_t>(count), '\n'); }

TEST(ScreenDump, AllRowsGiveTwentyFiveLinesWithoutTrailingBlanks) {
  Screen screen;
  put(screen, 1, 1, U"Hello   ");
  put(screen, 3, 5, U"x");
  put(screen, 25, 80, U"z");
  // Three written lines, 21 empty ones for rows 4 to 24 and the line of row 25 make 25.
  EXPECT_EQ(renderScreen(screen, RowsShown::all, std::nullopt),
            "Hello\n"
            "\n"
            "    x\n" +
                emptyLines(21) + std::string(79, ' ') + "z\n");
}

TEST(ScreenDump, UpToLastNonBlankRowStopsThere) {
  Screen screen;
  put(screen, 2, 1, U"Press a key");
  put(screen, 4, 2, U"\u2551 \u00e9");
  EXPECT_EQ(renderScreen(screen, RowsShown::upToLastNonBlank, std::nullopt),
            "\n"
            "Press a key\n"
            "\n"
            " \u2551 \u00e9\n");
  // A blank screen has no last non-blank row, so not even a newline comes out.
  EXPECT_EQ(renderScreen(Screen{}, RowsShown::upToLastNonBlank, std::nullopt), "");
  EXPECT_EQ(renderScreen(Screen{}, RowsShown::all, std::nullopt), emptyLines(25));
}

TEST(ScreenDump, TextIgnoresColours) {
  Screen screen;
  put(screen, 1, 1, U"AB", 14, 1);
  // Blanks on a coloured background still count as blank when no colour mode is given, so the text
  // stops at row 1.
  put(screen, 2, 1, U"   ", 7, 4);
  EXPECT_EQ(renderScreen(screen, RowsShown::upToLastNonBlank, std::nullopt), "AB\n");
}

TEST(ScreenDump, ControlCharactersAndInvalidGlyphsShowAsQuestionMarks) {
  Screen screen;
  // A hex escape takes in every hex digit after it, so the literal is split to keep the "b" out of
  // "\x1b".
  put(screen, 1, 1,
      U"a\x1b"
      U"b\x07\x9b");
  screen.at(1, 6).glyph = static_cast<char32_t>(0xd800);
  screen.at(1, 7).glyph = static_cast<char32_t>(0x110001);
  EXPECT_EQ(renderScreen(screen, RowsShown::upToLastNonBlank, std::nullopt), "a?b????\n");
}

// One row: normal "A", yellow on blue "B", normal "C", and a blue bar of three blanks.
Screen colouredRow() {
  Screen screen;
  put(screen, 1, 1, U"A");
  put(screen, 1, 2, U"B", 14, 1);
  put(screen, 1, 3, U"C");
  put(screen, 1, 4, U"   ", 7, 1);
  return screen;
}

TEST(ScreenDump, SixteenColoursSendBrightForegroundsDirectly) {
  // Foreground 14 is bright (8) plus 6, which is colour 3 in ANSI order, hence 93; background 1
  // becomes 44. The three blanks at the end stay because their background shows.
  EXPECT_EQ(renderScreen(colouredRow(), RowsShown::upToLastNonBlank, ColourMode::sixteen),
            "A\x1b[0;93;44mB\x1b[0mC\x1b[0;37;44m   \x1b[0m\n");
}

TEST(ScreenDump, EightColoursSendBrightForegroundsAsBold) {
  EXPECT_EQ(renderScreen(colouredRow(), RowsShown::upToLastNonBlank, ColourMode::eight),
            "A\x1b[0;1;33;44mB\x1b[0mC\x1b[0;37;44m   \x1b[0m\n");
}

TEST(ScreenDump, MonochromeReversesHighlights) {
  EXPECT_EQ(renderScreen(colouredRow(), RowsShown::upToLastNonBlank, ColourMode::monochrome),
            "A\x1b[0;1;7mB\x1b[0mC\x1b[0;7m   \x1b[0m\n");
}

TEST(ScreenDump, SharesOneSequenceAcrossLikeCellsAndBlanksKeepTheForeground) {
  Screen screen;
  put(screen, 1, 1, U"Mo Tu", 4, 0);  // red text with a blank written in red
  put(screen, 2, 1, U"x", 2, 0);
  // The blank has foreground 4 like its neighbours, so one sequence covers all five cells. The
  // reset comes before the newline, so row 2 has to open its own.
  EXPECT_EQ(renderScreen(screen, RowsShown::all, ColourMode::sixteen),
            "\x1b[0;31;40mMo Tu\x1b[0m\n"
            "\x1b[0;32;40mx\x1b[0m\n" +
                emptyLines(23));
}

TEST(ScreenDump, IntoASmallBufferWritesWhatFits) {
  Screen screen;
  put(screen, 1, 1, U"Hello");
  std::array<char, 3> buffer{};
  EXPECT_EQ(renderScreenInto(screen, RowsShown::all, std::nullopt, buffer), 3u);
  EXPECT_EQ(std::string_view(buffer.data(), 3), "Hel");
}

TEST(ScreenDump, TheWorstScreenFitsTheDumpBuffer) {
  // A colour change on every cell, four-byte glyphs and no blanks.
  Screen screen;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      // Neighbours in a row differ in parity, so both colours change at each cell. Writing the
      // cells directly also puts a four-byte glyph in all 80 columns, with no continuation cells
      // between them.
      const bool odd = (row + column) % 2 == 1;
      screen.at(row, column) = {U'\U0001F600', static_cast<std::uint8_t>(odd ? 15 : 14),
                                static_cast<std::uint8_t>(odd ? 7 : 6)};
    }
  }
  for (const ColourMode mode : {ColourMode::sixteen, ColourMode::eight, ColourMode::monochrome}) {
    const std::string unbounded = [&] {
      // With room for twice the limit, a dump that outgrew the limit would show its real size here
      // instead of being cut to fit.
      std::string text(kMaxScreenDumpBytes * 2, '\0');
      text.resize(renderScreenInto(screen, RowsShown::all, mode, text));
      return text;
    }();
    EXPECT_LT(unbounded.size(), kMaxScreenDumpBytes);
    EXPECT_EQ(renderScreen(screen, RowsShown::all, mode), unbounded);
  }
}

}  // namespace
}  // namespace pel::terminal
