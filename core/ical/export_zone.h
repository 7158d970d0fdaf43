#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// The time zone the export writes the times of timed lines in. A line's "15:00" is the local
// time of the machine it is on; the event says so in a way every calendar reads at the same
// moment:
// - in the local zone by its name ("Europe/Berlin"), with the zone's rules as a VTIMEZONE
//   taken from libical's zone database, when TZ names a zone (or, unset, /etc/localtime links
//   to one, or /etc/timezone names one) that the database knows;
// - in UTC ("...Z") when that zone is UTC itself;
// - otherwise as a floating time, which is 15:00 wherever the calendar is read: TZ written as
//   a POSIX rule ("CET-1CEST,M3.5.0,M10.5.0/3"), a zone the database does not know, no zone
//   to be found, or libical not loaded. A floating time is never at the wrong hour here; a
//   named zone's offset would be a guess.
namespace pel::ical::detail {

enum class ZoneKind { floating, utc, named };

struct ExportZone {
  ZoneKind kind = ZoneKind::floating;
  std::string name;       // the TZID of a named zone
  std::string vtimezone;  // its VTIMEZONE component, CR LF line ends, folded
};

// This run's local zone by its name as above; "" when it has none that can be trusted.
std::string localZoneNameForExport();

// The export's form for the zone `name` (a name localZoneNameForExport gave; "" floating).
ExportZone exportZoneNamed(const std::string& name);

// The zone worked out once, when the first timed line asks for it (then libical is loaded),
// by whichever thread asks first: a file without timed lines never loads libical.
class ZoneOnDemand {
 public:
  // `name`: the zone to write in; nothing for this run's local zone.
  explicit ZoneOnDemand(std::optional<std::string> name = std::nullopt) : name_(std::move(name)) {}
  const ExportZone& get() const {
    std::call_once(once_, [this] { zone_ = exportZoneNamed(name_ ? *name_ : localZoneNameForExport()); });
    return zone_;
  }

 private:
  std::optional<std::string> name_;
  mutable std::once_flag once_;
  mutable ExportZone zone_;
};

}  // namespace pel::ical::detail
