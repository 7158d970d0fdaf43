#pragma once

#include <string>
#include <string_view>

// The texts the console prints for numbers.
namespace pel::number_format {

// A "-" or a blank, the digits, one blank: "-3 ", " 7 ".
std::string printedInteger(long long value);
// The same for a real, its digits without exponent and without trailing zeros: " 1.5 ".
std::string printedReal(double value);

// `value` laid out by a "#" pattern: literal characters before and after the digit places
// stand as they are; "#" places (with at most one decimal point among them) hold the value
// rounded to the places after the point, right-aligned, a "-" taking a place. A value that
// does not fit is given whole, preceded by "%". A pattern without digit places is
// RuntimeError 5.
std::string usingText(std::string_view pattern, double value);

}  // namespace pel::number_format
