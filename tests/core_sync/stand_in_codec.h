#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sync/mirror.h"
#include "programs/program_descriptions.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_lines.h"

// What the mirror's tests share: a plain mapping between lines and event files in place of the
// iCalendar one, and views of both sides.
namespace pel::sync_testing {

namespace fs = std::filesystem;
using pel::testing::fileOf;
using pel::testing::readFile;

// A stand-in for the iCalendar mapping, so that these tests see the mirror alone: an event file
// holds its UID and the reminder lines it gives, one "LINE:" each. A line that does not start
// with four digits and a blank (a set-aside line, a freely typed one) cannot be carried.
inline std::string eventText(const std::string& uid, const std::vector<std::string>& lines) {
  std::string text = "BEGIN:VCALENDAR\r\nUID:" + uid + "\r\n";
  for (const std::string& line : lines) text += "LINE:" + line + "\r\n";
  return text + "END:VCALENDAR\r\n";
}

inline std::string uidOf(std::string_view line, std::size_t copy) {
  std::string uid = "tolva-";
  for (const char c : line) uid += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  if (copy > 1) uid += "-" + std::to_string(copy);
  return uid + "@pelmark";
}

inline CalendarCodec standInCodec() {
  CalendarCodec codec;
  codec.exportLine = [](std::string_view line, std::size_t copy) -> std::optional<EventFileText> {
    if (line.size() < 10 ||
        !std::all_of(line.begin(), line.begin() + 4, [](char c) { return c >= '0' && c <= '9'; }) ||
        line[4] != ' ') {
      return std::nullopt;
    }
    const std::string uid = uidOf(line, copy);
    return EventFileText{uid, eventText(uid, {std::string(line)})};
  };
  codec.readEvents = [](std::string_view text) {
    EventsRead read;
    if (!text.starts_with("BEGIN:VCALENDAR\r\n")) {
      read.isCalendar = false;
      read.problem = "not iCalendar";
      return read;
    }
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t end = text.find("\r\n", at);
      const std::string_view line = text.substr(at, end - at);
      if (line.starts_with("UID:")) read.uids.emplace_back(line.substr(4));
      if (line.starts_with("LINE:")) read.lines.emplace_back(line.substr(5));
      if (line.starts_with("NOTTAKEN:")) read.notTaken.emplace_back(line.substr(9));
      at = end + 2;
    }
    return read;
  };
  return codec;
}

// The stand-in with times that depend on the zone, as a timed event's lines do: an event's
// "AT:MMDD YYYY H text" (an hour in UTC) gives the line "MMDD YYYY HH:00 text" at that hour in
// the zone "+N", N hours ahead. Event files named otherwise than the export names them
// ("...@pelmark.ics") came from another calendar.
inline EventsRead readInZone(std::string_view text, const std::string& zone) {
  EventsRead read = standInCodec().readEvents(text);
  const int ahead = std::stoi(zone);
  std::size_t at = 0;
  while ((at = text.find("\r\nAT:", at)) != std::string_view::npos) {
    at += 5;
    const std::string_view line = text.substr(at, text.find("\r\n", at) - at);
    const std::size_t hourEnd = line.find(' ', 10);
    const int hour = (std::stoi(std::string(line.substr(10, hourEnd - 10))) + ahead) % 24;
    read.lines.push_back(std::string(line.substr(0, 10)) + (hour < 10 ? "0" : "") + std::to_string(hour) +
                         ":00" + std::string(line.substr(hourEnd)));
  }
  return read;
}

inline CalendarCodec zonedStandInCodec(const std::string& zone) {
  CalendarCodec codec = standInCodec();
  codec.ownFileSuffix = "@pelmark.ics";
  codec.zone = zone;
  codec.readEvents = [zone](std::string_view text) { return readInZone(text, zone); };
  codec.readEventsIn = readInZone;
  return codec;
}

// The folder as "file name: lines it gives", sorted; the state and other dot-files left out.
inline std::vector<std::string> folderEvents() {
  std::vector<std::string> events;
  for (const auto& entry : fs::directory_iterator("vdir")) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with('.')) continue;
    const EventsRead read = standInCodec().readEvents(readFile(entry.path()));
    std::string shown = name + ":";
    for (const std::string& line : read.lines) shown += " " + line;
    events.push_back(shown);
  }
  std::sort(events.begin(), events.end());
  return events;
}

inline std::string eventFile(std::string_view line, std::size_t copy = 1) {
  return uidOf(line, copy) + ".ics";
}

// The file "tolva" of "pelmark" mirrored with the folder "vdir", in the current directory.
inline const SyncPlace kPlace{kPelmarkProgram, "vdir"};

inline SyncReport syncNow() { return syncReminderFile(kPlace, standInCodec()); }
inline SyncReport syncForced() { return syncReminderFile(kPlace, standInCodec(), {.forceDelete = true}); }

}  // namespace pel::sync_testing
