#include <string>
#include <string_view>

#include "core/text/glyphs.h"
#include "core/text/text.h"

namespace pel::text {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendHex(std::string& shown, std::string_view lead, unsigned char byte) {
  shown += lead;
  shown += kHex[byte >> 4];
  shown += kHex[byte & 0xF];
}

bool inC1Range(unsigned char byte) { return byte >= 0x80 && byte <= 0x9F; }

}  // namespace

std::string shownSafely(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 32 || byte == 127) {
      shown += '^';
      shown += static_cast<char>(byte ^ 0x40);
      ++i;
      continue;
    }
    if (byte < 0x80) {
      shown += text[i++];
      continue;
    }
    // A UTF-8 character stays whole; the C1 controls (which the glyph reading counts as no
    // character) and stray bytes that an 8-bit terminal takes for them are written out.
    const std::size_t length = glyphs::sequenceLength(text, i);
    if (length > 0 && glyphs::actsOnText(glyphs::decodeAt(text, i).glyph)) {
      // A bidirectional override would turn the rest of the message around.
      const char32_t glyph = glyphs::decodeAt(text, i).glyph;
      shown += "\\u";
      for (const int shift : {12, 8, 4, 0}) shown += kHex[(glyph >> shift) & 0xF];
      i += length;
    } else if (length > 0) {
      shown.append(text.substr(i, length));
      i += length;
    } else if (byte == 0xC2 && i + 1 < text.size() && inC1Range(static_cast<unsigned char>(text[i + 1]))) {
      appendHex(shown, "\\u00", static_cast<unsigned char>(text[i + 1]));
      i += 2;
    } else if (inC1Range(byte)) {
      appendHex(shown, "\\x", byte);
      ++i;
    } else {
      shown += text[i++];
    }
  }
  return shown;
}

}  // namespace pel::text
