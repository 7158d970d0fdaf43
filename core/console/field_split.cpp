/*
 * Splits a typed line at its commas into the text and integer fields asked for. split() walks the
 * line with one position, which each field leaves on the comma that ends it or at the line's end.
 * The first field that fails ends the walk, and its outcome goes back without any fields. Quotes
 * protect a comma in text fields only.
 */
#include "core/console/field_split.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/text/text.h"

namespace pel::field_split {
namespace {

using text::isDigit;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::size_t skipBlanks(std::string_view line, std::size_t position) {
  while (position < line.size() && isBlank(line[position])) ++position;
  return position;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Reads one field and leaves `position` at the comma that ends it, or at the end of the line.
// Returns nullopt when the field is malformed.
std::optional<std::string> readText(std::string_view line, std::size_t& position) {
  position = skipBlanks(line, position);
  if (position < line.size() && line[position] == '"') {
    const std::size_t close = line.find('"', position + 1);
    if (close == std::string_view::npos) {
      // An unclosed quote runs to the end of the line.
      std::string value{line.substr(position + 1)};
      position = line.size();
      return value;
    }
    std::string value{line.substr(position + 1, close - position - 1)};
    position = close + 1;
    position = skipBlanks(line, position);
    // After the closing quote only blanks may come before the comma: "a" b is malformed.
    if (position < line.size() && line[position] != ',') return std::nullopt;
    return value;
  }
  const std::size_t comma = std::min(line.find(',', position), line.size());
  std::string_view value = line.substr(position, comma - position);
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  position = comma;
  return std::string{value};
}

struct IntegerField {
  Outcome outcome = Outcome::ok;
  std::int16_t value = 0;
};

// Works on the digits themselves, so that rounding a half to the even neighbour is exact and
// no locale can change what a decimal point is.
IntegerField parseInteger(std::string_view text) {
  text = trimmed(text);
  // An empty field is a valid 0, so Enter alone answers an integer question.
  if (text.empty()) return {};
  std::size_t position = 0;
  const bool negative = text[0] == '-';
  if (text[0] == '-' || text[0] == '+') ++position;
  long long whole = 0;
  bool anyDigit = false;
  bool tooLarge = false;
  while (position < text.size() && isDigit(text[position])) {
    anyDigit = true;
    whole = whole * 10 + (text[position] - '0');
    // Held at a million so that no run of digits can overflow `whole`. The scan goes on, because a
    // stray character further along makes the field malformed, which outranks too large.
    if (whole > 1'000'000) {
      tooLarge = true;
      whole = 1'000'000;
    }
    ++position;
  }
  int firstDecimal = 0;
  bool laterDecimals = false;  // any non-zero decimal after the first
  if (position < text.size() && text[position] == '.') {
    ++position;
    bool first = true;
    while (position < text.size() && isDigit(text[position])) {
      anyDigit = true;
      if (first) {
        firstDecimal = text[position] - '0';
        first = false;
      } else if (text[position] != '0') {
        laterDecimals = true;
      }
      ++position;
    }
  }
  // A sign or a point without digits is malformed, while "5." and ".5" both pass.
  if (!anyDigit || position != text.size()) return {Outcome::redo};
  if (tooLarge) return {Outcome::overflow};
  // A half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4, but 2.51 gives 3 because the
  // later decimal lifts it past the half.
  const bool roundUp = firstDecimal > 5 || (firstDecimal == 5 && (laterDecimals || whole % 2 == 1));
  if (roundUp) ++whole;
  const long long value = negative ? -whole : whole;
  // The range is checked after rounding and with the sign on: 32767.5 becomes 32768 and overflows,
  // while -32768 fits.
  if (value < INT16_MIN || value > INT16_MAX) return {Outcome::overflow};
  return {Outcome::ok, static_cast<std::int16_t>(value)};
}

}  // namespace

Result split(std::string_view line, std::span<const FieldKind> kinds) {
  Result result;
  std::size_t position = 0;
  for (std::size_t index = 0; index < kinds.size(); ++index) {
    Field field;
    if (kinds[index] == FieldKind::text) {
      std::optional<std::string> text = readText(line, position);
      if (!text) return {Outcome::redo, {}};
      field.text = std::move(*text);
    } else {
      const std::size_t comma = std::min(line.find(',', position), line.size());
      const IntegerField integer = parseInteger(line.substr(position, comma - position));
      if (integer.outcome != Outcome::ok) return {integer.outcome, {}};
      field.integer = integer.value;
      position = comma;
    }
    result.fields.push_back(std::move(field));
    const bool last = index + 1 == kinds.size();
    const bool commaFollows = position < line.size();
    // The last field must end the line and every other one must end at a comma. With two kinds,
    // "1" fails at the first field and "1,2,3" at the second.
    if (last == commaFollows) return {Outcome::redo, {}};  // too many fields, or too few
    if (commaFollows) ++position;
  }
  return result;
}

}  // namespace pel::field_split
