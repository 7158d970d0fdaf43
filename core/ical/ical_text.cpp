#include "core/ical/ical_text.h"

#include <cstddef>

#include "core/text/glyphs.h"

namespace pel::ical::detail {

namespace {

constexpr std::size_t kMaxLineOctets = 75;

bool needsCare(unsigned char c) {
  return c < 0x20 || c >= 0x7F || c == '\\' || c == ';' || c == ',';
}

}  // namespace

void appendEscapedText(std::string& out, std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    // Most text is plain: it goes out in runs.
    std::size_t run = at;
    while (run < text.size() && !needsCare(static_cast<unsigned char>(text[run]))) ++run;
    out.append(text.data() + at, run - at);
    at = run;
    if (at == text.size()) break;
    const char c = text[at];
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) {
      // Read as the screens and the agenda read it: a UTF-8 character as itself, any other
      // byte (an old code page's letter) and the C1 controls as the glyph code page 437 gives.
      const glyphs::Decoded cell = glyphs::decodeAt(text, at);
      glyphs::appendUtf8(out, cell.glyph);
      at += cell.length;
      continue;
    }
    switch (c) {
      case '\\': out += "\\\\"; break;
      case ';': out += "\\;"; break;
      case ',': out += "\\,"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += c; break;
      default: out += ' ';  // another control character
    }
    ++at;
  }
}

std::optional<std::string> carriedTextChange(std::string_view text) {
  const auto kept = [&](std::size_t at) {
    const auto u = static_cast<unsigned char>(text[at]);
    if (u < 0x80) return u == '\t' || (u >= 0x20 && u != 0x7F) ? std::size_t{1} : std::size_t{0};
    return glyphs::sequenceLength(text, at);
  };
  std::size_t at = 0;
  while (at < text.size()) {
    // Most text is printable ASCII, passed over here a byte at a time.
    const auto u = static_cast<unsigned char>(text[at]);
    if (u >= 0x20 && u < 0x7F) {
      ++at;
      continue;
    }
    const std::size_t length = kept(at);
    if (length == 0) break;
    at += length;
  }
  if (at == text.size()) return std::nullopt;
  std::string carried(text.substr(0, at));
  while (at < text.size()) {
    const std::size_t length = kept(at);
    if (length > 0) {
      carried.append(text.substr(at, length));
      at += length;
    } else if (static_cast<unsigned char>(text[at]) < 0x80) {
      carried += ' ';
      ++at;
    } else {
      const glyphs::Decoded cell = glyphs::decodeAt(text, at);
      glyphs::appendUtf8(carried, cell.glyph);
      at += cell.length;
    }
  }
  return carried;
}

void endContentLine(std::string& out, std::size_t lineStart) {
  if (out.size() - lineStart <= kMaxLineOctets) {
    out += "\r\n";
    return;
  }
  const std::string line = out.substr(lineStart);
  out.resize(lineStart);
  appendFoldedLine(out, line);
}

void appendFoldedLine(std::string& out, std::string_view line) {
  std::size_t room = kMaxLineOctets;
  while (line.size() > room) {
    // Back up to the start of a UTF-8 character, so that none is split across lines.
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    if (cut == 0) cut = room;
    out.append(line.substr(0, cut));
    out += "\r\n ";
    line.remove_prefix(cut);
    room = kMaxLineOctets - 1;  // the blank in front counts
  }
  out.append(line);
  out += "\r\n";
}

void appendNumber(std::string& out, unsigned value) {
  char digits[16];
  char* end = digits + sizeof digits;
  char* at = end;
  do {
    *--at = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  out.append(at, end);
}

void appendDateValue(std::string& out, int year, int month, int day) {
  char digits[8];
  const auto two = [&](int at, int n) {
    digits[at] = static_cast<char>('0' + n / 10 % 10);
    digits[at + 1] = static_cast<char>('0' + n % 10);
  };
  two(0, year / 100);
  two(2, year % 100);
  two(4, month);
  two(6, day);
  out.append(digits, sizeof digits);
}

}  // namespace pel::ical::detail
