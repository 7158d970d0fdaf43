/*
 * Checks how printed bytes become screen cells and how code points become UTF-8 again. The console
 * tests run on a ScriptedBackend and then read the cells, the row text and the cursor; the others
 * call the glyphs functions directly. A valid UTF-8 sequence gives one glyph and a byte outside
 * one gives its code page 437 picture. A double-width glyph also fills a second cell with
 * kWideContinuation, and combining marks are kept in the cell of the glyph they belong to.
 */
#include "core/text/glyphs.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

#include "core/console/console.h"
#include "core/console/scripted_backend.h"

namespace pel {
namespace {

// The cell count is neither bytes nor code points: the second case has nine bytes and three glyphs
// but takes four cells.
struct GlyphCase {
  std::string bytes;
  std::string shown;  // row 1 as UTF-8
  int cells;
};

TEST(PrintGlyphs, ValidUtf8IsOneGlyphAndEveryOtherByteShowsAsItsCodePage437Glyph) {
  // When a sequence is invalid, its lead byte is shown alone and decoding goes on at the next
  // byte. That is why E0 80 AF gives three glyphs and not one replacement character.
  const GlyphCase cases[] = {
      {"plain ASCII", "plain ASCII", 11},
      {"\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80", "ü€😀", 4},  // the emoji takes two cells
      {"\x81\xB0\xDB\xFE", "ü░█■", 4},                     // bytes that start no sequence
      {"\x01\x02\x0D\x1B\x7F", "☺☻♪←⌂", 5},                // control bytes are pictures, not actions
      {std::string("a\0b", 3), "a b", 3},                  // NUL is a blank
      {"\xC3(", "├(", 2},                                  // a lead byte without its continuation
      {"\xE2\x82", "Γé", 2},                               // a sequence cut short
      {"\xC0\xAF", "└»", 2},                               // an overlong form
      {"\xE0\x80\xAF", "αÇ»", 3},                          // an overlong three-byte form
      {"\xED\xA0\x80", "φáÇ", 3},                          // a surrogate
      {"\xF4\x90\x80\x80", "⌠ÉÇÇ", 4},                     // beyond U+10FFFF
      {"\xC2\x85", "┬à", 2},                               // a C1 control, which no terminal shows
      {"\xC2\xA0x", "\xC2\xA0x", 2},                       // U+00A0 is text
      {"Caf\xE9 \xC3\xA9", "Caf\xCE\x98 \xC3\xA9", 6},     // a Latin-1 byte beside UTF-8
  };
  for (const GlyphCase& c : cases) {
    // A new console for each case puts the cursor back at row 1, column 1, which the column check
    // below counts from.
    ScriptedBackend backend;
    Console console{backend};
    console.print(c.bytes);
    EXPECT_EQ(console.screen().rowText(1), c.shown) << c.shown;
    EXPECT_EQ(console.column(), 1 + c.cells) << c.shown;
  }
}

TEST(PrintGlyphs, EveryByteAboveAsciiHasItsOwnGlyph) {
  std::u32string seen;
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const char32_t glyph = glyphs::cp437(static_cast<unsigned char>(byte));
    // The lower bound rules out control and ASCII glyphs. Searching before appending then shows
    // that no two of the 128 bytes share a glyph.
    EXPECT_GE(glyph, U'\u00A0') << byte;
    EXPECT_EQ(seen.find(glyph), std::u32string::npos) << byte;
    seen += glyph;
  }
  EXPECT_EQ(glyphs::cp437(0x80), U'Ç');
  EXPECT_EQ(glyphs::cp437(0xE1), U'ß');
  EXPECT_EQ(glyphs::cp437(0xFF), U'\u00A0');
}

TEST(PrintGlyphs, AWideTextWrapsByCellsNotBytes) {
  ScriptedBackend backend;
  Console console{backend};
  std::string text;
  // These 81 glyphs are 162 bytes, so counting bytes would wrap after 40 of them. Counted in
  // cells, 80 fill row 1 and the last one starts row 2.
  for (int i = 0; i < 81; ++i) text += "\xC3\xA9";  // é
  console.print(text);
  std::string row;
  for (int i = 0; i < 80; ++i) row += "\xC3\xA9";
  EXPECT_EQ(console.screen().rowText(1), row);
  EXPECT_EQ(console.screen().rowText(2), "\xC3\xA9");
  EXPECT_EQ(console.column(), 2);
}

// Double-width glyphs take their cell and a continuation cell; combining marks join the glyph
// before them. `cells` are row 1's glyphs, with '+' for a continuation.
struct WideCase {
  // Also becomes the suffix of the test's name, where GoogleTest accepts only letters, digits and
  // underscores.
  const char* name;
  std::string bytes;
  std::u32string cells;
  int column;              // the cursor's column afterwards
  std::string shown = {};  // row 1 as text, when it is not `bytes`
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WideCase. Without it a failure would list the raw bytes of the struct.
void PrintTo(const WideCase& c, std::ostream* os) { *os << c.name; }

class WideGlyphs : public ::testing::TestWithParam<WideCase> {};

// Reads base glyphs only, so marks don't appear in the result; the tests check those through
// rowText or the marks array. A printed plus sign would look the same as a continuation here.
std::u32string rowCells(const Screen& screen, int row, int count) {
  std::u32string cells;
  for (int column = 1; column <= count; ++column) {
    const char32_t glyph = screen.at(row, column).glyph;
    cells += glyph == kWideContinuation ? U'+' : glyph;
  }
  return cells;
}

TEST_P(WideGlyphs, TakeTheirTerminalWidth) {
  const WideCase& c = GetParam();
  ScriptedBackend backend;
  Console console{backend};
  console.print(c.bytes);
  // Compares just as many cells as the case lists; the row text below covers what follows them.
  EXPECT_EQ(rowCells(console.screen(), 1, static_cast<int>(c.cells.size())), c.cells);
  EXPECT_EQ(console.screen().rowText(1), c.shown.empty() ? c.bytes : c.shown);
  EXPECT_EQ(console.row(), 1);
  EXPECT_EQ(console.column(), c.column);
}

// The first case ends in column 13: the emoji and the two Han glyphs take two cells each, the
// blank one and " at 8" five, which makes 12. In the last case the mark has no glyph to join, so
// it gets a blank cell of its own and the row text gains a leading blank.
INSTANTIATE_TEST_SUITE_P(
    Table, WideGlyphs,
    ::testing::Values(WideCase{"emoji_and_han", "\U0001F382 \u751F\u65E5 at 8",
                               U"\U0001F382+ \u751F+\u65E5+ at 8", 13},
                      WideCase{"combining_mark_joins_its_letter", "e\u0301t\u0323\u0307", U"et ", 3},
                      WideCase{"mark_on_a_wide_glyph", "\u751F\u0301x", U"\u751F+x", 4},
                      WideCase{"mark_with_nothing_before_it", "\u0301a", U" a", 3, " \u0301a"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WideGlyphs, MarksStayOnTheirCell) {
  ScriptedBackend backend;
  Console console{backend};
  console.print("t\u0323\u0307\u0308!");  // a third mark has no room
  // The third mark is dropped without taking a cell, so "!" still lands in column 2.
  EXPECT_EQ(console.screen().at(1, 1).marks, (std::array<char32_t, kMaxMarks>{0x323, 0x307}));
  EXPECT_EQ(console.screen().rowText(1), "t\u0323\u0307!");
}

TEST(WideGlyphs, OneThatWouldStraddleTheRowEndGoesToTheNextRow) {
  ScriptedBackend backend;
  Console console{backend};
  // Only column 80 is free after 79 letters. The wide glyph moves to row 2 whole and leaves that
  // cell blank; "!" then takes column 3 and the cursor stops at 4.
  console.print(std::string(79, 'x') + "\u751F!");
  EXPECT_EQ(console.screen().rowText(1), std::string(79, 'x'));
  EXPECT_EQ(console.screen().at(1, 80).glyph, U' ');
  EXPECT_EQ(rowCells(console.screen(), 2, 3), U"\u751F+!");
  EXPECT_EQ(console.column(), 4);
}

TEST(WideGlyphs, WritingOverEitherHalfBlanksTheOther) {
  ScriptedBackend backend;
  Console console{backend};
  // The three glyphs take columns 1-2, 3-4 and 5-6. Writing at 2 therefore blanks column 1,
  // writing at 5 blanks column 6, and the middle pair is untouched.
  console.print("\u751F\u65E5\u5FEB");
  console.place(1, 2);
  console.print("x");  // over the first glyph's continuation
  console.place(1, 5);
  console.print("y");  // over the third glyph itself
  EXPECT_EQ(rowCells(console.screen(), 1, 6), U" x\u65E5+y ");
  EXPECT_EQ(console.screen().rowText(1), " x\u65E5y");
}

TEST(WideGlyphs, BackspaceTakesAWholeWideGlyphOrMarkBack) {
  // The script types a wide glyph and its mark, two backspaces, "ab" and Enter. After the
  // backspaces, both cells of the glyph must be free again.
  ScriptedBackend backend{"\u751F\u0301\b\bab\r"};
  Console console{backend};
  EXPECT_EQ(console.readLine("? "), "ab");
  EXPECT_EQ(console.screen().rowText(1), "? ab");
  // The "a" now sits in the cell that held the mark; a mark left behind would show on it.
  EXPECT_EQ(console.screen().at(1, 3).marks[0], 0u);
}

TEST(Utf8, EncodesScalarValuesAndRefusesTheRest) {
  // The values sit on the edges of the encoded lengths: U+07FF is the last with two bytes, U+0800
  // the first with three and U+10FFFF the last scalar value.
  const struct {
    char32_t glyph;
    std::string bytes;  // "" where nothing may be written
  } cases[] = {
      {U'A', "A"},
      {U'\u00E9', "\xC3\xA9"},
      {U'\u07FF', "\xDF\xBF"},
      {U'\u0800', "\xE0\xA0\x80"},
      {U'\u20AC', "\xE2\x82\xAC"},
      {U'\uFFFD', "\xEF\xBF\xBD"},
      {U'\U0001F600', "\xF0\x9F\x98\x80"},
      {U'\U0010FFFF', "\xF4\x8F\xBF\xBF"},
      {static_cast<char32_t>(0xD800), ""},
      {static_cast<char32_t>(0xDFFF), ""},
      {static_cast<char32_t>(0x110000), ""},
  };
  for (const auto& c : cases) {
    std::array<char, 4> out{};
    // A refused value gives length 0 here, while appendUtf8 writes a question mark in its place,
    // so a text keeps a sign that something stood there.
    const std::size_t length = glyphs::encodeUtf8(c.glyph, out);
    EXPECT_EQ(std::string(out.data(), length), c.bytes) << static_cast<unsigned>(c.glyph);
    std::string appended = "x";
    glyphs::appendUtf8(appended, c.glyph);
    EXPECT_EQ(appended, "x" + (c.bytes.empty() ? std::string("?") : c.bytes))
        << static_cast<unsigned>(c.glyph);
  }
}

TEST(Utf8, ASequenceIsCutShortOnlyWhileMoreBytesCouldCompleteIt) {
  // An incomplete sequence counts as cut short only if a valid ending exists. E2 82 can still
  // become the euro sign, but E0 80 can't be completed, because E0 needs a second byte of at least
  // A0.
  const struct {
    std::string bytes;
    bool cutShort;
  } cases[] = {
      {"\xE2", true},      {"\xE2\x82", true},      {"\xF0\x9F\x98", true},
      {"\xC3", true},      {"\xE2\x82\xAC", false}, {"\xC3\xA9", false},
      {"a", false},        {"\x80", false},         {"\xFF", false},
      {"\xE2(", false},    {"\xE0\x80", false},     {"\xED\xA0", false},  // overlong, surrogate
      {"\xF4\x90", false}, {"\xC2\x85", false},     {"\xC2", true},       // beyond U+10FFFF, C1
  };
  for (const auto& c : cases) EXPECT_EQ(glyphs::sequenceCutShort(c.bytes, 0), c.cutShort) << c.bytes;
  // The second argument is a zero-based offset: 2 is the E2 byte here, and in the next line it is
  // the end of the text, where nothing has begun.
  EXPECT_TRUE(glyphs::sequenceCutShort("ab\xE2\x82", 2));
  EXPECT_FALSE(glyphs::sequenceCutShort("ab", 2));
}

}  // namespace
}  // namespace pel
