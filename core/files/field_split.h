#pragma once

#include <cstddef>
#include <string_view>

#include "core/text/text.h"

// How a line of a reminder file splits into the fields the daily displays read (the readers of
// text_file.h and record_scan.h split every line this way).
namespace pel {

// The longest field one read gives (the text module's, which the keyboard's reads share); a
// longer one is cut there and the next read goes on with the rest.
using text::kMaxFieldLength;

// The first field of `line` (which holds no line end): leading blanks skipped, then up to the
// first comma or, for a field that starts with a double quote, inside the quotes; at most
// kMaxFieldLength characters. The view lies in `line`.
constexpr std::string_view firstFieldOf(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && line[start] == ' ') ++start;
  std::string_view rest = line.substr(start);
  if (!rest.empty() && rest.front() == '"') {
    rest.remove_prefix(1);
    rest = rest.substr(0, rest.find('"'));
  } else {
    rest = rest.substr(0, rest.find(','));
  }
  return rest.substr(0, kMaxFieldLength);
}

}  // namespace pel
