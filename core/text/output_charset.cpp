/*
 * Reads a locale's character set into a table up front, so that encoding a glyph later needs no
 * locale calls. Outside UTF-8, ofLocale switches the calling thread's locale only while it fills
 * high_. append takes a length of 0 from encode as the sign to write the replacement.
 */
#include "core/text/output_charset.h"

#include <langinfo.h>
#include <locale.h>

#include <cstring>
#include <cwchar>

#include "core/text/glyphs.h"

namespace pel::text {

const OutputCharset& OutputCharset::utf8() {
  static const OutputCharset set;
  return set;
}

OutputCharset OutputCharset::ofEnvironment() { return ofLocale(""); }

OutputCharset OutputCharset::ofLocale(const char* name) {
  OutputCharset set;
  const locale_t locale = ::newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return set;
  const char* const codeset = ::nl_langinfo_l(CODESET, locale);
  if (codeset != nullptr && std::strcmp(codeset, "UTF-8") != 0) {
    set.utf8_ = false;
    // What each byte from 160 on reads as in that set; a byte that only starts a longer
    // character (a multibyte set's lead byte) stands for nothing alone.
    const locale_t previous = ::uselocale(locale);
    for (std::size_t i = 0; i < set.high_.size(); ++i) {
      const char byte = static_cast<char>(0xA0 + i);
      // A fresh state for each byte keeps an unfinished multibyte character from running on into
      // the next byte tried.
      std::mbstate_t state{};
      wchar_t wide = 0;
      const std::size_t read = std::mbrtowc(&wide, &byte, 1, &state);
      // mbrtowc gives (size_t)-1 or -2 for an invalid or unfinished character, which leaves the
      // slot 0.
      if (read == 1 && !glyphs::actsOnText(static_cast<char32_t>(wide))) set.high_[i] = static_cast<char32_t>(wide);
    }
    ::uselocale(previous);
  }
  ::freelocale(locale);
  return set;
}

std::size_t OutputCharset::encode(char32_t glyph, std::span<char, 4> out) const noexcept {
  // This also refuses glyph 0, which marks an empty slot in high_.
  if (glyphs::actsOnText(glyph)) return 0;
  if (utf8_) return glyphs::encodeUtf8(glyph, out);
  if (glyph < 0x80) {
    out[0] = static_cast<char>(glyph);
    return 1;
  }
  // In ISO 8859-15, U+20AC is found at index 4 and goes out as 0xA0 + 4 = 0xA4.
  for (std::size_t i = 0; i < high_.size(); ++i) {
    if (high_[i] == glyph) {
      out[0] = static_cast<char>(0xA0 + i);
      return 1;
    }
  }
  return 0;
}

void OutputCharset::append(std::string& out, char32_t glyph, std::string_view replacement) const {
  std::array<char, 4> bytes{};
  const std::size_t length = encode(glyph, bytes);
  if (length == 0) {
    out += replacement;
  } else {
    out.append(bytes.data(), length);
  }
}

}  // namespace pel::text
