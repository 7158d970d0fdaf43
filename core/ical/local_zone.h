#pragma once

#include <optional>
#include <string>

namespace pel::ical::detail {

// The name of the time zone local times are in, for the user to read: TZ when it is set, else
// the system's zone ("Europe/Berlin"), else its abbreviation ("UTC").
std::string localZoneName();

// Local times in `zone` (a TZ value: a zone's name, or a rule as POSIX writes it) while the
// object lives, and in the zone before again after: for reading what lines were under the zone
// of an earlier run. The zone is the process's, so no other thread may read local times
// meanwhile.
class LocalZoneFor {
 public:
  explicit LocalZoneFor(const std::string& zone);
  ~LocalZoneFor();
  LocalZoneFor(const LocalZoneFor&) = delete;
  LocalZoneFor& operator=(const LocalZoneFor&) = delete;

 private:
  std::optional<std::string> before_;  // TZ as it was; none when it was not set
};

}  // namespace pel::ical::detail
