#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>

// Reading the calendar an import is given, in bounded memory: a named source must be a
// regular file, and any source stops being read as soon as its first bytes show it is no
// calendar, or once it grows past the largest calendar an import takes.
namespace pel::ical::detail {

// Room for this system's own export of a file of well over a million reminders (about 160
// bytes a line).
inline constexpr std::size_t kMaxCalendarBytes = std::size_t{256} << 20;

// The text of `source` ("-": `in`), or, when what was read is no calendar, as much of it as
// tells so. Nothing when it cannot be read or is too large; `problem` then says why, naming
// the source as the messages show it.
std::optional<std::string> readCalendarSource(const std::string& source, std::istream& in,
                                              std::string& problem);

}  // namespace pel::ical::detail
