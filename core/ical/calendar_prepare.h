#pragma once

#include <string>
#include <string_view>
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
};

PreparedCalendar prepareCalendar(std::string_view text);

}  // namespace pel::ical::detail
