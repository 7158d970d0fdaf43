#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>

// The character set of the user's locale, in which text goes to a terminal: UTF-8, or an 8-bit
// set such as ISO 8859-1, or plain ASCII (the C locale). A terminal set up for an 8-bit set
// reads the bytes 128-159 as control characters (0x9B starts a control sequence), so UTF-8
// written to it could act on it instead of showing.
namespace pel::text {

class OutputCharset {
 public:
  // UTF-8, whatever the locale.
  static const OutputCharset& utf8();
  // The set the environment's locale names (LC_ALL, LC_CTYPE, LANG), read without changing the
  // process's own locale; UTF-8 when the locale names none the system knows.
  static OutputCharset ofEnvironment();
  // The set of the locale `name` ("C", "C.UTF-8", "de_DE.ISO-8859-1").
  static OutputCharset ofLocale(const char* name);

  bool isUtf8() const noexcept { return utf8_; }

  // The bytes of `glyph` in this set, and how many; 0 (nothing written) for a glyph that acts
  // on the text around it (glyphs::actsOnText) and for one the set has no form of: the caller
  // puts its own replacement. Outside UTF-8 only ASCII and the set's bytes from 160 on are
  // written, never 128-159. Allocates nothing, so a signal handler may call it.
  std::size_t encode(char32_t glyph, std::span<char, 4> out) const noexcept;
  // Appends the glyph's bytes, or `replacement` where encode gives none.
  void append(std::string& out, char32_t glyph, std::string_view replacement) const;

 private:
  bool utf8_ = true;
  // Outside UTF-8: the glyph each byte 160-255 stands for, 0 where the set has none there.
  std::array<char32_t, 96> high_{};
};

}  // namespace pel::text
