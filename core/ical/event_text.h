#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/ical/export_zone.h"
#include "core/ical/ical_exchange.h"

// The VCALENDAR and VEVENT texts of the export, written directly: a million-line file is
// exported event by event without building any calendar object in between.
namespace pel::ical::detail {

inline constexpr std::string_view kProductId = "-//pelmark//reminder exchange 1.0//EN";
// Names the program whose reminder line the event is ("pelmark", "tavrin"): the PRODID is the
// same for both, and a server may rewrite it.
inline constexpr std::string_view kWriterProperty = "X-PELMARK-PROGRAM";

// BEGIN:VCALENDAR with VERSION, PRODID and CALSCALE; END:VCALENDAR.
std::string_view calendarHead();
std::string_view calendarTail();

// A 64-bit hash of a line, the heart of its UID. Its value is part of every exported UID, so
// it must never change.
std::uint64_t lineHash(std::string_view line);
std::string uidOf(std::uint64_t hash, const ReminderProgram& program, std::size_t copy);
void appendUid(std::string& out, std::uint64_t hash, const ReminderProgram& program, std::size_t copy);

// The line's VEVENT appended to `out`; false (and nothing appended) for a line that cannot
// be exported. `stampText` is the DTSTAMP value ("20240315T120000Z"). When `comesBack` is
// given, it is set to the line an import of the event gives back where that is not `line`
// (blanks before the date key, a key or year written otherwise, a text the event cannot carry
// as it is), and emptied otherwise.
//
// A line whose text begins with a time ("15:00 Haircut @ Salon", "09:30-11:00 Meeting") is a
// timed event in `zone`: from that time, to the line's end time (one before the start is on
// the next day) or for one hour, with the text after the time as SUMMARY and a last " @ place"
// as LOCATION. `inNamedZone` is set when the event names the zone, whose VTIMEZONE the
// calendar must then hold. Every other line is an all-day event.
bool appendEvent(std::string& out, std::string_view line, const ReminderProgram& program,
                 std::string_view stampText, std::uint64_t hash, std::size_t copy, const ZoneOnDemand& zone,
                 std::optional<std::string>* comesBack = nullptr, bool* inNamedZone = nullptr);

// The zone an event text of the export writes its times in, as exportZoneNamed takes it: the
// TZID of its DTSTART, "UTC" for a time in UTC, "" for a floating time; nothing for an
// all-day event or a text without a DTSTART.
std::optional<std::string> zoneOfEventText(std::string_view calendarText);

std::string stampValue(StampTime stamp);

}  // namespace pel::ical::detail
