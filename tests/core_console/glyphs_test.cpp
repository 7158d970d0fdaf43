#include "core/console/glyphs.h"

#include <gtest/gtest.h>

#include <string>

#include "core/console/console.h"
#include "core/console/scripted_backend.h"

namespace pel {
namespace {

struct GlyphCase {
  std::string bytes;
  std::string shown;  // row 1 as UTF-8
  int cells;
};

TEST(PrintGlyphs, ValidUtf8TakesOneCellAndEveryOtherByteShowsAsItsCodePage437Glyph) {
  const GlyphCase cases[] = {
      {"plain ASCII", "plain ASCII", 11},
      {"\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80", "ü€😀", 3},
      {"\x81\xB0\xDB\xFE", "ü░█■", 4},                  // bytes that start no sequence
      {"\x01\x02\x0D\x1B\x7F", "☺☻♪←⌂", 5},             // control bytes are pictures, not actions
      {std::string("a\0b", 3), "a b", 3},               // NUL is a blank
      {"\xC3(", "├(", 2},                               // a lead byte without its continuation
      {"\xE2\x82", "Γé", 2},                            // a sequence cut short
      {"\xC0\xAF", "└»", 2},                            // an overlong form
      {"\xE0\x80\xAF", "αÇ»", 3},                       // an overlong three-byte form
      {"\xED\xA0\x80", "φáÇ", 3},                       // a surrogate
      {"\xF4\x90\x80\x80", "⌠ÉÇÇ", 4},                  // beyond U+10FFFF
      {"\xC2\x85", "┬à", 2},                            // a C1 control, which no terminal shows
      {"\xC2\xA0x", "\xC2\xA0x", 2},                    // U+00A0 is text
      {"Caf\xE9 \xC3\xA9", "Caf\xCE\x98 \xC3\xA9", 6},  // a Latin-1 byte beside UTF-8
  };
  for (const GlyphCase& c : cases) {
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
  for (int i = 0; i < 81; ++i) text += "\xC3\xA9";  // é
  console.print(text);
  std::string row;
  for (int i = 0; i < 80; ++i) row += "\xC3\xA9";
  EXPECT_EQ(console.screen().rowText(1), row);
  EXPECT_EQ(console.screen().rowText(2), "\xC3\xA9");
  EXPECT_EQ(console.column(), 2);
}

}  // namespace
}  // namespace pel
