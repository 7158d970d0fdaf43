#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// How the console turns the bytes of a text into screen cells and back: valid UTF-8
// sequences are one cell each, every other byte (and the control bytes) is shown as the
// glyph the PC's code page 437 gives it.
namespace pel::glyphs {

// The glyph code page 437 shows for `byte`; NUL shows as a blank.
char32_t cp437(unsigned char byte);

// The length of the valid UTF-8 sequence that starts at `position`, or 0 when the byte there
// does not start one. Overlong forms, surrogates, code points beyond U+10FFFF and the C1
// controls (U+0080-U+009F, which no terminal shows) do not count as valid.
std::size_t sequenceLength(std::string_view text, std::size_t position);

// Whether the bytes from `position` to the end are the start of a valid sequence that more
// bytes could complete (input read in pieces may cut a character in two).
bool sequenceCutShort(std::string_view text, std::size_t position);

// One cell of a text: its glyph and how many bytes of the text it stands for.
struct Decoded {
  char32_t glyph;
  std::size_t length;
};

// Decodes the cell that starts at `position` (which must lie inside `text`).
Decoded decodeAt(std::string_view text, std::size_t position);

// How many terminal columns `glyph` takes, as wcwidth gives it in a UTF-8 character type
// whatever the process's locale: 2 for a double-width glyph, 0 for a combining mark or another
// glyph of no width, 1 for every other (also for one no terminal can show, which is painted as
// the replacement character). Every glyph cp437 gives takes 1.
int cellWidth(char32_t glyph);

// Writes the UTF-8 form of `glyph` and gives its length; 0 (nothing written) for surrogates
// and values above U+10FFFF. It allocates nothing, so a signal handler may call it.
std::size_t encodeUtf8(char32_t glyph, std::span<char, 4> out) noexcept;

// Whether `glyph` acts on the text around it instead of showing: the C0 and C1 controls and
// DEL, which a terminal obeys, and the bidirectional embeddings, overrides and isolates
// (U+202A-U+202E, U+2066-U+2069), which turn the order of what follows them around. No output
// a terminal may show lets one through as it is.
bool actsOnText(char32_t glyph) noexcept;

// Appends the UTF-8 form of `glyph` to `out`; "?" for a value encodeUtf8 refuses.
void appendUtf8(std::string& out, char32_t glyph);

}  // namespace pel::glyphs
