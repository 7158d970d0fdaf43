// The import of a build without libical: every calendar is refused, saying what to install.
#include "core/ical/ical_exchange.h"

namespace pel::ical {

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
