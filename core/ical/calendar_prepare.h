#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The first look at a calendar text, before libical reads it: is it iCalendar at all, and
// where is it wrong in the ways real files are known to be wrong.
namespace pel::ical::detail {

struct PreparedCalendar {
  bool isCalendar = false;
  std::string problem;  // why it is no calendar
  // The text unfolded, one content line each ended by CR LF, with the known faults mended.
  std::string text;
  std::vector<std::string> leniencyNotes;
  // The SUMMARY of each event, by its UID, whose text begins or ends with a blank or a tab:
  // libical drops those, and this system's own export writes them where the line has them.
  // The text is unescaped, a line break left as "\n".
  std::unordered_map<std::string, std::string> edgeBlankSummaries;
};

// Components nest deeper than this in no real calendar (a calendar, an event, its alarm: 3);
// a deeper text is refused before libical reads it, whose parse and free go down every level.
inline constexpr int kMaxComponentDepth = 16;

PreparedCalendar prepareCalendar(std::string_view text);

// What the first bytes of a text tell of it, for a reader that stops early: `notCalendar` as
// soon as they cannot be the start of a text prepareCalendar takes, `undecided` while they
// still may be.
enum class CalendarStart { calendar, notCalendar, undecided };
CalendarStart calendarStartOf(std::string_view text);

}  // namespace pel::ical::detail
