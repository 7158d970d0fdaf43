/*
 * Turns the clock time at the front of a reminder text into minutes and back, with clockAt as the
 * one check of digits and range behind both timingOf and clockMinutes.
 */
#include "core/reminders/reminder_time.h"

#include "core/reminders/reminder_line.h"
#include "core/text/text.h"

namespace pel::reminder {
namespace {

// "HH:MM" at `at`, in minutes after midnight.
std::optional<int> clockAt(std::string_view text, std::size_t at) {
  using text::isDigit;
  if (text.size() < at + 5) return std::nullopt;
  const char* c = text.data() + at;
  if (!isDigit(c[0]) || !isDigit(c[1]) || c[2] != ':' || !isDigit(c[3]) || !isDigit(c[4]))
    return std::nullopt;
  const int hour = (c[0] - '0') * 10 + (c[1] - '0');
  const int minute = (c[3] - '0') * 10 + (c[4] - '0');
  if (hour > 23 || minute > 59) return std::nullopt;
  return hour * 60 + minute;
}

}  // namespace

std::optional<Timing> timingOf(std::string_view text) {
  const std::optional<int> start = clockAt(text, 0);
  if (!start) return std::nullopt;
  Timing timing;
  timing.start = *start;
  std::size_t at = 5;
  // For "09:30-11:00 Meeting" the start is 570, the end is read from index 6 as 660, and `at` goes
  // from 5 to 11, the blank. An end earlier than the start is accepted.
  if (at < text.size() && text[at] == '-') {
    const std::optional<int> end = clockAt(text, at + 1);
    if (!end) return std::nullopt;
    timing.end = end;
    at += 6;
  }
  if (at < text.size() && text[at] != ' ') return std::nullopt;
  // For a time alone this is the text's size, leaving an empty rest.
  timing.textStart = at < text.size() ? at + 1 : at;
  return timing;
}

std::optional<int> clockMinutes(std::string_view text) {
  if (text.size() != 5) return std::nullopt;
  return clockAt(text, 0);
}

// The range is not checked: only 0 to 1439 gives a text that clockMinutes reads back as the same
// number.
std::string clockText(int minutes) {
  const int hour = minutes / 60;
  const int minute = minutes % 60;
  const char text[] = {static_cast<char>('0' + hour / 10), static_cast<char>('0' + hour % 10), ':',
                       static_cast<char>('0' + minute / 10), static_cast<char>('0' + minute % 10)};
  return std::string(text, sizeof text);
}

}  // namespace pel::reminder
