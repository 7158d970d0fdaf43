#include "core/console/number_format.h"

#include <algorithm>
#include <cstdio>

#include "core/errors/runtime_error.h"
#include "core/text/text.h"

namespace pel::number_format {
namespace {

struct DigitPlaces {
  std::size_t begin = 0;  // first character of the digit places
  std::size_t end = 0;    // one past the last
  std::size_t integerPlaces = 0;
  std::size_t decimals = 0;
  bool point = false;
};

DigitPlaces findDigitPlaces(std::string_view pattern) {
  DigitPlaces places;
  std::size_t position = 0;
  while (position < pattern.size()) {
    const bool startsHere =
        pattern[position] == '#' ||
        (pattern[position] == '.' && position + 1 < pattern.size() && pattern[position + 1] == '#');
    if (startsHere) break;
    ++position;
  }
  if (position == pattern.size()) throwIllegalFunctionCall("a number pattern needs \"#\" places");
  places.begin = position;
  while (position < pattern.size() && pattern[position] == '#') {
    ++places.integerPlaces;
    ++position;
  }
  if (position < pattern.size() && pattern[position] == '.') {
    places.point = true;
    ++position;
    while (position < pattern.size() && pattern[position] == '#') {
      ++places.decimals;
      ++position;
    }
  }
  places.end = position;
  return places;
}

// The value rounded to `decimals` places, in plain decimal digits. snprintf rounds the exact
// binary value, so a tie such as 0.125 goes to the even neighbour.
std::string roundedDigits(double value, std::size_t decimals, bool point) {
  const int precision = static_cast<int>(std::min<std::size_t>(decimals, 400));
  std::string digits(static_cast<std::size_t>(std::snprintf(nullptr, 0, "%.*f", precision, value)), '\0');
  std::snprintf(digits.data(), digits.size() + 1, "%.*f", precision, value);
  // snprintf follows the locale's decimal point; the screen always shows a full stop.
  for (char& c : digits) {
    if (c == ',') c = '.';
  }
  if (digits.front() == '-' && digits.find_first_not_of("-0.") == std::string::npos) digits.erase(0, 1);
  if (point && decimals == 0) digits += '.';
  return digits;
}

}  // namespace

std::string printedInteger(long long value) { return text::decimalText(value) + " "; }

std::string printedReal(double value) { return text::decimalText(value) + " "; }

std::string usingText(std::string_view pattern, double value) {
  const DigitPlaces places = findDigitPlaces(pattern);
  const std::size_t width = places.integerPlaces + places.decimals + (places.point ? 1 : 0);
  std::string digits = roundedDigits(value, places.decimals, places.point);
  // Without integer places a fraction gives up its leading zero (".50" for 0.5 in ".##").
  if (digits.size() > width) {
    const std::size_t zero = digits.front() == '-' ? 1 : 0;
    if (digits.compare(zero, 2, "0.") == 0) digits.erase(zero, 1);
  }
  std::string out{pattern.substr(0, places.begin)};
  if (digits.size() > width) {
    out += '%';
  } else {
    out.append(width - digits.size(), ' ');
  }
  out += digits;
  out += pattern.substr(places.end);
  return out;
}

}  // namespace pel::number_format
