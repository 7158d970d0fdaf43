#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace pel {

// The agenda's own data line of weekday names, Sunday first.
std::string_view weekdayDataLine();

// The seven names read from the data line item by item, as keyboard text fields are read.
// A data line that does not hold exactly seven items is RuntimeError 5.
std::array<std::string, 7> loadWeekdayNames();

namespace detail {
// Splits a data line into items: each skips leading blanks and tabs; one that starts with a
// double quote runs to the next double quote, any other to the next comma or the line end and
// loses its trailing blanks.
std::vector<std::string> dataItems(std::string_view line);
}  // namespace detail

}  // namespace pel
