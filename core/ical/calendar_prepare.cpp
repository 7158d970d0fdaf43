#include "core/ical/calendar_prepare.h"

#include <cstddef>

#include "core/text/text.h"

namespace pel::ical::detail {

namespace {

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// The property name of a content line: up to the first ";" or ":".
std::string nameOf(std::string_view line) {
  return upper(line.substr(0, line.find_first_of(";:")));
}

// A date property marked VALUE=DATE whose values carry a time ("20240101T090000"): the time
// parts are dropped, which is what the writer meant. Returns whether the line changed.
bool dropTimeOfDateValues(std::string& line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string::npos) return false;
  const std::string parameters = upper(std::string_view(line).substr(0, colon));
  if (parameters.find(";VALUE=DATE") == std::string::npos ||
      parameters.find(";VALUE=DATE-TIME") != std::string::npos) {
    return false;
  }
  std::string mended = line.substr(0, colon + 1);
  bool changed = false;
  std::string_view values = std::string_view(line).substr(colon + 1);
  while (true) {
    const std::size_t comma = values.find(',');
    std::string_view value = values.substr(0, comma);
    const std::size_t t = value.find_first_of("Tt");
    if (t != std::string_view::npos) {
      value = value.substr(0, t);
      changed = true;
    }
    mended += value;
    if (comma == std::string_view::npos) break;
    mended += ',';
    values.remove_prefix(comma + 1);
  }
  if (changed) line = mended;
  return changed;
}

}  // namespace

PreparedCalendar prepareCalendar(std::string_view text) {
  PreparedCalendar prepared;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

  // Physical lines, then content lines: a line that starts with a blank or a tab continues
  // the one before it.
  std::vector<std::string> lines;
  std::size_t bareLineFeeds = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos) {
      if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
      } else {
        ++bareLineFeeds;
      }
    }
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && (line.front() == ' ' || line.front() == '\t') && !lines.empty()) {
      lines.back().append(line.substr(1));
    } else {
      lines.emplace_back(line);
    }
  }

  std::size_t first = 0;
  while (first < lines.size() && trimmed(lines[first]).empty()) ++first;
  if (first == lines.size()) {
    prepared.problem = "it is empty";
    return prepared;
  }
  if (upper(trimmed(lines[first])) != "BEGIN:VCALENDAR") {
    prepared.problem = "it does not begin with BEGIN:VCALENDAR";
    return prepared;
  }
  prepared.isCalendar = true;
  if (bareLineFeeds > 0) prepared.leniencyNotes.push_back("lines ended by LF alone (CR LF expected) were read");

  bool hasVersion = false;
  bool hasEnd = false;
  std::size_t datesWithTime = 0;
  int depth = 0;
  for (std::size_t i = first; i < lines.size(); ++i) {
    std::string& line = lines[i];
    if (trimmed(line).empty()) continue;
    const std::string name = nameOf(line);
    if (name == "BEGIN") ++depth;
    if (name == "END") {
      --depth;
      if (depth == 0) hasEnd = true;
    }
    if (name == "VERSION" && depth == 1) hasVersion = true;
    if (name == "DTSTART" || name == "DTEND" || name == "RECURRENCE-ID" || name == "EXDATE" || name == "RDATE") {
      if (dropTimeOfDateValues(line)) ++datesWithTime;
    }
    prepared.text += line;
    prepared.text += "\r\n";
  }
  if (!hasEnd) {
    prepared.text += "END:VCALENDAR\r\n";
    prepared.leniencyNotes.push_back("the calendar had no END:VCALENDAR");
  }
  if (!hasVersion) prepared.leniencyNotes.push_back("the calendar had no VERSION (read as 2.0)");
  if (datesWithTime > 0) {
    prepared.leniencyNotes.push_back(std::to_string(datesWithTime) +
                                     (datesWithTime == 1 ? " date" : " dates") +
                                     " marked VALUE=DATE carried a time, which was dropped");
  }
  return prepared;
}

}  // namespace pel::ical::detail
