#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "core/console/console.h"

// How a typed answer is split into the fields a prompted read asks for.
namespace pel::field_split {

enum class Outcome {
  ok,        // the fields are in `fields`
  redo,      // too many or too few fields, or a malformed number
  overflow,  // a number outside -32768..32767
};

struct Result {
  Outcome outcome = Outcome::ok;
  std::vector<Field> fields;
};

// Splits `line` into one field per entry of `kinds`, separated by commas.
// A text field skips leading blanks and tabs; one that starts with a double quote runs to the
// next double quote (only blanks may follow it before the comma or the end); any other runs
// to the next comma or the end and loses its trailing blanks. An integer field is blanks, an
// optional sign, digits with an optional decimal point and decimals (rounded to the nearest
// integer, a half to the even one), and blanks; a field of blanks alone is 0.
Result split(std::string_view line, std::span<const FieldKind> kinds);

}  // namespace pel::field_split
