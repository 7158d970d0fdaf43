// The character set output goes to a terminal in: the locale's, with nothing that would act
// on the terminal.
#include "core/text/output_charset.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace pel::text {
namespace {

std::string encoded(const OutputCharset& set, char32_t glyph) {
  std::array<char, 4> bytes{};
  return std::string(bytes.data(), set.encode(glyph, bytes));
}

TEST(OutputCharset, WritesEachGlyphInItsSetOrNothing) {
  struct Case {
    char32_t glyph;
    std::string utf8;   // nothing: never written
    std::string ascii;  // in the C locale
  };
  const std::vector<Case> cases = {
      {U'A', "A", "A"},
      {U'~', "~", "~"},
      {U'\u00E9', "\xC3\xA9", ""},
      {U'\u201B', "\xE2\x80\x9B", ""},  // its last UTF-8 byte is an 8-bit terminal's CSI
      {U'\u4E2D', "\xE4\xB8\xAD", ""},
      {U'\u2065', "\xE2\x81\xA5", ""},
      {U'\u202F', "\xE2\x80\xAF", ""},
      // What acts on the text around it, in every set.
      {U'\x1B', "", ""},
      {U'\x7F', "", ""},
      {U'\u0085', "", ""},
      {U'\u009B', "", ""},
      {U'\u202A', "", ""},
      {U'\u202E', "", ""},
      {U'\u2066', "", ""},
      {U'\u2069', "", ""},
  };
  const OutputCharset ascii = OutputCharset::ofLocale("C");
  ASSERT_FALSE(ascii.isUtf8());
  ASSERT_TRUE(OutputCharset::ofLocale("C.UTF-8").isUtf8());
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.glyph));
    EXPECT_EQ(encoded(OutputCharset::utf8(), c.glyph), c.utf8);
    EXPECT_EQ(encoded(OutputCharset::ofLocale("C.UTF-8"), c.glyph), c.utf8);
    EXPECT_EQ(encoded(ascii, c.glyph), c.ascii);
  }
}

TEST(OutputCharset, ALocaleTheSystemDoesNotKnowWritesUtf8) {
  EXPECT_TRUE(OutputCharset::ofLocale("xx_NOWHERE.KOI-99").isUtf8());
}

}  // namespace
}  // namespace pel::text
