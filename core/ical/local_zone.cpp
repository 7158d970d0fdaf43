/*
 * Finds the name of the zone local times are in and switches the process to another zone for an
 * object's lifetime. The name is looked for in TZ, then in the system's files, then in the C
 * library's own abbreviation. Both parts go through the process-wide TZ, so localZoneName() sees
 * the change while a LocalZoneFor lives.
 */
#include "core/ical/local_zone.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

namespace pel::ical::detail {

namespace {

// The zone the system's /etc/localtime names, by the link's target below "zoneinfo/"; or the
// name /etc/timezone holds.
std::string systemZoneName() {
  char target[PATH_MAX];
  // readlink adds no terminating NUL, so the path is built from the returned length.
  const ssize_t length = ::readlink("/etc/localtime", target, sizeof target - 1);
  if (length > 0) {
    const std::string path(target, static_cast<std::size_t>(length));
    constexpr std::string_view kBelow = "zoneinfo/";
    if (const std::size_t at = path.rfind(kBelow); at != std::string::npos)
      return path.substr(at + kBelow.size());
  }
  std::ifstream named("/etc/timezone");
  std::string name;
  if (std::getline(named, name) && !name.empty()) return name;
  return {};
}

}  // namespace

std::string localZoneName() {
  if (const char* const zone = std::getenv("TZ"); zone != nullptr && *zone != '\0') {
    // ":Europe/Berlin" gives "Europe/Berlin".
    return *zone == ':' ? std::string(zone + 1) : std::string(zone);
  }
  if (std::string name = systemZoneName(); !name.empty()) return name;
  ::tzset();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_r(&now, &local) != nullptr && local.tm_zone != nullptr) return local.tm_zone;
  return "UTC";
}

LocalZoneFor::LocalZoneFor(const std::string& zone) {
  // Copied before setenv, which may invalidate getenv's pointer.
  if (const char* const now = std::getenv("TZ")) before_ = now;
  ::setenv("TZ", zone.c_str(), 1);
  ::tzset();
}

LocalZoneFor::~LocalZoneFor() {
  if (before_) {
    ::setenv("TZ", before_->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace pel::ical::detail
