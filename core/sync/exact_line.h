#pragma once

#include <optional>
#include <string>
#include <string_view>

// The exact bytes of a reminder line, carried in the event the sync writes for it. iCalendar's
// text says what the line says, not its bytes: a trailing blank goes, a tab reads as a blank,
// a code page 437 or Latin-1 byte becomes a UTF-8 letter. So that another machine gets the
// very line, and a line is never taken for another that only reads alike, the event also
// holds the line's bytes in a property of its own, each byte outside a small safe set written
// as %XX.
namespace pel::exact_line {

inline constexpr std::string_view kProperty = "X-PELMARK-LINE";

// The calendar text with the property for `line` added to its (first) event, folded as
// iCalendar folds; nothing when the text holds no event.
std::optional<std::string> withExactLine(std::string_view calendar, std::string_view line);

// The line the property of the calendar's one event holds; nothing when there is no such
// property, more than one, or one that is not well formed.
std::optional<std::string> exactLineOf(std::string_view calendar);

}  // namespace pel::exact_line
