// The import of a build without libical: every calendar is refused, saying what to install.
#include "core/ical/export_zone.h"
#include "core/ical/ical_exchange.h"

namespace pel::ical {

namespace detail {

// Without libical no zone's rules can be written: timed lines are floating times.
std::string localZoneNameForExport() { return {}; }
ExportZone exportZoneNamed(const std::string&) { return {}; }

}  // namespace detail

bool icalendarSupported() { return false; }

std::string icalendarProblem() { return std::string(kNoSupportMessage); }

ImportResult importCalendar(std::string_view, const ReminderProgram&, CalendarDate) {
  ImportResult result;
  result.problem = std::string(kNoSupportMessage);
  return result;
}

std::string localZoneName() { return {}; }

ImportResult importCalendarInZone(std::string_view text, const ReminderProgram& program, CalendarDate today,
                                  const std::string&) {
  return importCalendar(text, program, today);
}

}  // namespace pel::ical
