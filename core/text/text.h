#pragma once

#include <string>
#include <string_view>

// The text operations the programs are written in. Texts are byte strings; positions and
// counts are in bytes and count from 1. Impossible requests raise RuntimeError 5.
namespace pel::text {

// The longest field a read takes, from a file or from the keyboard: a longer one is cut.
inline constexpr std::size_t kMaxFieldLength = 255;

// A decimal digit, 0 to 9, whatever the locale: the one digit test.
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
// A text of one or more decimal digits.
constexpr bool isDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!isDigit(c)) return false;
  }
  return true;
}

// Skips leading blanks and reads the longest number at the start (optional sign, digits,
// decimal point); 0 when there is none ("0315" 315, "12/25/1990" 12, "DALY" 0). Only the blank
// is skipped; there is no exponent ("1E5" is 1). A number beyond a double's range is error 6.
double numericValue(std::string_view text);
// Nearest integer, an exact half to the even neighbour; error 6 when it does not fit.
long long roundHalfEven(double value);
// As print integer, without the trailing blank: " 7", "-3".
std::string decimalText(long long value);
// As decimalText, for a real: the shortest digits that read back as the value, without
// exponent and without trailing zeros (" 365", " 0.5", "-0.25").
std::string decimalText(double value);
// Changes a-z only.
std::string upperCase(std::string_view text);
// 1-based position of the first occurrence of `needle`, 0 when absent; an empty needle is
// found at position 1 in a non-empty text, and nothing is found in an empty text (0).
std::size_t find(std::string_view haystack, std::string_view needle);
std::string left(std::string_view text, long long count);
std::string right(std::string_view text, long long count);
std::string mid(std::string_view text, long long position, long long count);
std::string mid(std::string_view text, long long position);  // to the end
std::string trimTrailingBlanks(std::string_view text);
std::string blanks(long long count);
// The text with every control character (0-31 and 127) in caret form, ESC as "^[", BEL as
// "^G", DEL as "^?", a C1 control (U+0080-U+009F) as "\u009b", a bidirectional embedding,
// override or isolate (U+202A-U+202E, U+2066-U+2069) as "\u202e", and a byte 128-159 that is no
// part of a UTF-8 character (an 8-bit terminal's C1 control) as "\x9b": what every message
// and report shows of a text that came from outside, so that no byte of it acts on the
// terminal. Other bytes stay as they are.
std::string shownSafely(std::string_view text);

}  // namespace pel::text
