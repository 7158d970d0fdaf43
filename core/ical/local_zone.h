#pragma once

#include <string>

namespace pel::ical::detail {

// The name of the time zone local times are in, for the user to read: TZ when it is set, else
// the system's zone ("Europe/Berlin"), else its abbreviation ("UTC").
std::string localZoneName();

}  // namespace pel::ical::detail
