#pragma once

#include <cstddef>
#include <span>
#include <string_view>

// Internals shared by the terminal module's sources.
namespace pel::terminal::detail {

// Encodes a Unicode scalar value; 0 (nothing written) for surrogates and values above U+10FFFF.
std::size_t encodeUtf8(char32_t codePoint, std::span<char, 4> out) noexcept;

// The length of the well-formed sequence that starts `bytes`, or 0 when it starts with none.
std::size_t utf8SequenceLength(std::string_view bytes) noexcept;

// Whether `bytes` is a well-formed sequence cut short (more bytes could complete it).
bool utf8MayContinue(std::string_view bytes) noexcept;

// The "colors" capability of the terminal TERM names, without taking the terminal over: 0 when
// its description has none, -1 when there is no description.
int terminfoColours();

}  // namespace pel::terminal::detail
