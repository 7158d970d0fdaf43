#include <cfenv>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

#include "core/errors/runtime_error.h"
#include "core/text/text.h"

namespace pel::text {
namespace {

// The longest "[sign]digits[.digits]" at `text`'s start, without the sign; an empty result
// means there is no number there.
std::string_view numberPrefix(std::string_view text, bool& negative) {
  std::size_t at = 0;
  negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  const std::size_t start = at;
  bool anyDigit = false;
  while (at < text.size() && isDigit(text[at])) {
    ++at;
    anyDigit = true;
  }
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && isDigit(text[at])) {
      ++at;
      anyDigit = true;
    }
  }
  if (!anyDigit) return {};
  return text.substr(start, at - start);
}

}  // namespace

double numericValue(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return 0.0;
  bool negative = false;
  const std::string_view digits = numberPrefix(text.substr(first), negative);
  if (digits.empty()) return 0.0;
  // from_chars ignores the locale, so a decimal comma setting cannot change what a file means.
  double value = 0.0;
  const std::from_chars_result result =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed);
  if (result.ec == std::errc::result_out_of_range) {
    // Beyond a double's range: a whole part of zeros means a tiny fraction, which is 0;
    // anything else is too large.
    const std::size_t point = digits.find('.');
    const std::string_view whole = digits.substr(0, point);
    if (whole.find_first_not_of('0') == std::string_view::npos) return 0.0;
    throw RuntimeError(error_number::kOverflow);
  }
  return negative ? -value : value;
}

long long roundHalfEven(double value) {
  if (!std::isfinite(value)) throw RuntimeError(error_number::kOverflow);
  // std::nearbyint honours the rounding mode; make sure it is round-to-nearest-even here
  // whatever a library may have left behind.
  const int previousMode = std::fegetround();
  if (previousMode != FE_TONEAREST) std::fesetround(FE_TONEAREST);
  const double rounded = std::nearbyint(value);
  if (previousMode != FE_TONEAREST) std::fesetround(previousMode);
  // 2^63 is exactly representable; anything at or beyond it does not fit a long long.
  constexpr double kLimit = 9223372036854775808.0;
  if (rounded >= kLimit || rounded < -kLimit) throw RuntimeError(error_number::kOverflow);
  return static_cast<long long>(rounded);
}

std::string decimalText(long long value) {
  // The blank before the digits, then the digits, made in place.
  char text[24];
  char* const digits = text + 1;
  const auto [end, error] = std::to_chars(digits, text + sizeof text, value);
  if (error != std::errc{}) throw RuntimeError(error_number::kOverflow);
  if (value >= 0) {
    text[0] = ' ';
    return std::string(text, end);
  }
  return std::string(digits, end);
}

std::string decimalText(double value) {
  if (std::isnan(value)) return " NaN";
  if (std::isinf(value)) return value < 0 ? "-Inf" : " Inf";
  if (value == 0.0) return " 0";  // also -0.0, which is no negative number to the user
  // The shortest digits that read back as the same value, in fixed notation, so 0.1 is
  // "0.1" and not 0.1000000000000000055...; fixed notation never has trailing zeros after
  // the point in this form.
  char buffer[400];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (error != std::errc{}) throw RuntimeError(error_number::kOverflow);
  std::string digits(buffer, end);
  if (value > 0) digits.insert(digits.begin(), ' ');
  return digits;
}

}  // namespace pel::text
