#include "core/text/glyphs.h"

#include <array>
#include <clocale>
#include <cstdint>
#include <cwchar>

namespace pel::glyphs {
namespace {

// Code page 437 as the PC's text screen draws it: bytes 0-31 are the pictures of the
// control characters (0 is blank), 32-126 are ASCII, 127 is the house.
constexpr std::array<char32_t, 32> kLowGlyphs = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

// clang-format off
constexpr std::array<char32_t, 128> kHighGlyphs = {
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',  // 0x80
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',  // 0x88
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',  // 0x90
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',  // 0x98
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',  // 0xA0
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',  // 0xA8
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',  // 0xB0
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',  // 0xB8
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',  // 0xC0
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',  // 0xC8
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',  // 0xD0
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',  // 0xD8
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',  // 0xE0
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',  // 0xE8
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',  // 0xF0
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',  // 0xF8
};
// clang-format on

unsigned char byteAt(std::string_view text, std::size_t position) {
  return static_cast<unsigned char>(text[position]);
}

// What a lead byte promises: the sequence's length (0: the byte leads none) and the range its
// second byte must fall in; later bytes are any continuation byte (0x80-0xBF). The ranges are
// those of the Unicode standard's table of well-formed sequences, which leave out overlong
// forms, surrogates and code points beyond U+10FFFF; C2 additionally leaves out the C1 controls.
struct Lead {
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
};

Lead leadOf(unsigned char byte) noexcept {
  if (byte == 0xC2) return {2, 0xA0, 0xBF};
  if (byte >= 0xC3 && byte <= 0xDF) return {2};
  if (byte == 0xE0) return {3, 0xA0, 0xBF};
  if (byte == 0xED) return {3, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {3};
  if (byte == 0xF0) return {4, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {4};
  if (byte == 0xF4) return {4, 0x80, 0x8F};
  return {};
}

// How many bytes from `position` on keep to what `lead` promises (the lead byte counts).
std::size_t wellFormedPrefix(std::string_view text, std::size_t position, const Lead& lead) noexcept {
  std::size_t count = 1;
  while (count < lead.length && position + count < text.size()) {
    const unsigned char byte = byteAt(text, position + count);
    const unsigned char low = count == 1 ? lead.low : 0x80;
    const unsigned char high = count == 1 ? lead.high : 0xBF;
    if (byte < low || byte > high) break;
    ++count;
  }
  return count;
}

// The code point of a sequence already known to be well formed.
char32_t codePointOf(std::string_view text, std::size_t position, std::size_t length) {
  const unsigned char lead = byteAt(text, position);
  char32_t value = length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
  for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (byteAt(text, position + i) & 0x3F);
  return value;
}

}  // namespace

char32_t cp437(unsigned char byte) {
  if (byte < 0x20) return kLowGlyphs[byte];
  if (byte == 0x7F) return U'\u2302';
  if (byte >= 0x80) return kHighGlyphs[byte - 0x80];
  return static_cast<char32_t>(byte);
}

std::size_t sequenceLength(std::string_view text, std::size_t position) {
  const unsigned char first = byteAt(text, position);
  if (first >= 0x20 && first < 0x7F) return 1;
  // Control bytes, stray continuation bytes and bytes no sequence starts with lead nothing.
  const Lead lead = leadOf(first);
  if (lead.length == 0) return 0;
  return wellFormedPrefix(text, position, lead) == lead.length ? lead.length : 0;
}

bool sequenceCutShort(std::string_view text, std::size_t position) {
  if (position >= text.size()) return false;
  const Lead lead = leadOf(byteAt(text, position));
  const std::size_t available = text.size() - position;
  return lead.length > available && wellFormedPrefix(text, position, lead) == available;
}

Decoded decodeAt(std::string_view text, std::size_t position) {
  const std::size_t length = sequenceLength(text, position);
  if (length == 0) return {cp437(byteAt(text, position)), 1};
  if (length == 1) return {static_cast<char32_t>(byteAt(text, position)), 1};
  return {codePointOf(text, position, length), length};
}

int cellWidth(char32_t glyph) {
  if (glyph >= 0x20 && glyph < 0x7F) return 1;
  // The widths come from the C library's UTF-8 tables, looked up in a character type of their
  // own so that the process's locale stays as it is.
  static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (utf8 == static_cast<locale_t>(nullptr)) return 1;
  const locale_t previous = ::uselocale(utf8);
  const int width = ::wcwidth(static_cast<wchar_t>(glyph));
  ::uselocale(previous);
  if (width == 0 || width == 2) return width;
  return 1;
}

bool actsOnText(char32_t glyph) noexcept {
  return glyph < 0x20 || (glyph >= 0x7F && glyph <= 0x9F) || (glyph >= 0x202A && glyph <= 0x202E) ||
         (glyph >= 0x2066 && glyph <= 0x2069);
}

std::size_t encodeUtf8(char32_t glyph, std::span<char, 4> out) noexcept {
  const auto value = static_cast<std::uint32_t>(glyph);
  if (value < 0x80) {
    out[0] = static_cast<char>(value);
    return 1;
  }
  if (value < 0x800) {
    out[0] = static_cast<char>(0xC0 | (value >> 6));
    out[1] = static_cast<char>(0x80 | (value & 0x3F));
    return 2;
  }
  if (value >= 0xD800 && value <= 0xDFFF) return 0;
  if (value < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (value >> 12));
    out[1] = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (value & 0x3F));
    return 3;
  }
  if (value > 0x10FFFF) return 0;
  out[0] = static_cast<char>(0xF0 | (value >> 18));
  out[1] = static_cast<char>(0x80 | ((value >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (value & 0x3F));
  return 4;
}

void appendUtf8(std::string& out, char32_t glyph) {
  std::array<char, 4> bytes{};
  const std::size_t length = encodeUtf8(glyph, bytes);
  // A value no UTF-8 text can hold would make the whole text ill-formed.
  if (length == 0) {
    out += '?';
    return;
  }
  out.append(bytes.data(), length);
}

}  // namespace pel::glyphs
