#include "core/ical/export_zone.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "core/ical/libical_api.h"

namespace pel::ical::detail {

namespace {

constexpr std::string_view kZoneFolder = "zoneinfo/";

// The zone's name in a path below a zoneinfo folder ("/usr/share/zoneinfo/Europe/Berlin").
std::string nameBelowZoneFolder(std::string_view path) {
  const std::size_t at = path.rfind(kZoneFolder);
  if (at == std::string_view::npos) return {};
  std::string name(path.substr(at + kZoneFolder.size()));
  // The same rules, kept again for POSIX's sake.
  if (name.starts_with("posix/")) name.erase(0, 6);
  return name;
}

bool isUtcName(std::string_view name) {
  static constexpr std::string_view kUtc[] = {
      "UTC",      "Etc/UTC",  "UCT",       "Etc/UCT",       "GMT",       "Etc/GMT",   "GMT0",
      "Etc/GMT0", "GMT+0",    "GMT-0",     "Etc/GMT+0",     "Etc/GMT-0", "Universal", "Etc/Universal",
      "Zulu",     "Etc/Zulu", "Greenwich", "Etc/Greenwich", "UTC0"};
  return std::find(std::begin(kUtc), std::end(kUtc), name) != std::end(kUtc);
}

}  // namespace

std::string localZoneNameForExport() {
  if (const char* const zone = std::getenv("TZ"); zone != nullptr) {
    std::string_view value(zone);
    if (value.starts_with(':')) value.remove_prefix(1);
    // An empty TZ is UTC to the C library; a colon alone names no zone.
    if (value.empty()) return *zone == '\0' ? std::string("UTC") : std::string();
    if (value.starts_with('/')) return nameBelowZoneFolder(value);
    return std::string(value);
  }
  char target[PATH_MAX];
  const ssize_t length = ::readlink("/etc/localtime", target, sizeof target - 1);
  if (length > 0) return nameBelowZoneFolder(std::string_view(target, static_cast<std::size_t>(length)));
  // A copy of the zone's file rather than a link: the name the system keeps beside it.
  std::ifstream named("/etc/timezone");
  std::string name;
  if (std::getline(named, name)) return name;
  return {};
}

ExportZone exportZoneNamed(const std::string& name) {
  ExportZone zone;
  if (name.empty()) return zone;
  if (isUtcName(name)) {
    zone.kind = ZoneKind::utc;
    return zone;
  }
  // A rule as POSIX writes it is no name: it holds digits or signs where names have none.
  if (name.find_first_of(",<>") != std::string::npos) return zone;
  const LibicalApi* const api = libical();
  if (api == nullptr) return zone;
  icaltimezone* const known = api->icaltimezone_get_builtin_timezone(name.c_str());
  if (known == nullptr) return zone;
  if (known == api->icaltimezone_get_utc_timezone()) {
    zone.kind = ZoneKind::utc;
    return zone;
  }
  icalcomponent* const component = api->icaltimezone_get_component(known);
  if (component == nullptr) return zone;
  const char* const text = api->icalcomponent_as_ical_string(component);
  if (text == nullptr) return zone;
  std::string vtimezone(text);
  // libical names its zones after its own site ("/freeassociation.sourceforge.net/Europe/
  // Berlin"); the event names the zone as the world does, and so does its VTIMEZONE.
  const std::size_t tzid = vtimezone.find("\r\nTZID:");
  if (tzid == std::string::npos) return zone;
  const std::size_t valueStart = tzid + 7;
  const std::size_t valueEnd = vtimezone.find("\r\n", valueStart);
  if (valueEnd == std::string::npos) return zone;
  vtimezone.replace(valueStart, valueEnd - valueStart, name);
  if (!vtimezone.ends_with("\r\n")) vtimezone += "\r\n";
  zone.kind = ZoneKind::named;
  zone.name = name;
  zone.vtimezone = std::move(vtimezone);
  return zone;
}

}  // namespace pel::ical::detail
