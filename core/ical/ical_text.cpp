#include "core/ical/ical_text.h"

#include <cstddef>

namespace pel::ical::detail {

namespace {

constexpr std::size_t kMaxLineOctets = 75;

// The length of the UTF-8 sequence that starts at `at`, or 0 when the bytes there are no
// well-formed sequence (overlong forms and surrogates included).
std::size_t utf8SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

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
      const std::size_t length = utf8SequenceLength(text, at);
      if (length == 0) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
        ++at;
      } else {
        out.append(text.substr(at, length));
        at += length;
      }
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
