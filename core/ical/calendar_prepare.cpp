/*
 * Checks that a text is an iCalendar calendar and rewrites it as unfolded lines ended by CR LF,
 * with a few known faults mended or noted. The full pass joins folded lines first, since a name or
 * value may be split anywhere, then tests the first non-blank line and walks the rest with a depth
 * count that tells calendar properties from event properties. A refusal leaves `isCalendar` false
 * and gives the reason in `problem`. The look at a text's start is separate and keeps no state: a
 * caller passes the text from its first byte again each time it has grown.
 */
#include "core/ical/calendar_prepare.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

#include "core/text/text.h"

namespace pel::ical::detail {

namespace {

// Only ASCII letters change, whatever the locale, so the bytes of UTF-8 characters pass through
// intact.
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
  // Without a separator the whole line is the name: `find_first_of` gives npos, which `substr`
  // takes as "to the end".
  return upper(line.substr(0, line.find_first_of(";:")));
}

// A date property marked VALUE=DATE whose values carry a time ("20240101T090000"): the time
// parts are dropped, which is what the writer meant. Returns whether the line changed.
bool dropTimeOfDateValues(std::string& line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string::npos) return false;
  const std::string parameters = upper(std::string_view(line).substr(0, colon));
  // ";VALUE=DATE" is also found inside ";VALUE=DATE-TIME", whose values rightly carry a time,
  // hence the second test.
  if (parameters.find(";VALUE=DATE") == std::string::npos ||
      parameters.find(";VALUE=DATE-TIME") != std::string::npos) {
    return false;
  }
  // "EXDATE;VALUE=DATE:20240101T090000,20240102" becomes "EXDATE;VALUE=DATE:20240101,20240102".
  // The result is built apart because `values` is a view into `line`, which must stay unchanged
  // until the loop is done.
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

// A TEXT value with its escapes undone.
std::string unescapedText(std::string_view value) {
  std::string text;
  text.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash that ends the value has nothing to escape and is kept as it is.
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char next = value[++i];
      text += next == 'n' || next == 'N' ? '\n' : next;
    } else {
      text += value[i];
    }
  }
  return text;
}

bool edgeIsBlank(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  return !text.empty() && (blank(text.front()) || blank(text.back()));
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
    // Text after the last line feed is still a line, but has no line end to judge, so it is not
    // counted as a bare LF.
    if (end != std::string_view::npos) {
      if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
      } else {
        ++bareLineFeeds;
      }
    }
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Only the one folding character goes; further blanks belong to the value. A blank at the very
    // start of the text has no line to continue and begins its own.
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
  std::string uid;
  std::optional<std::string> edgeBlankSummary;
  // Starting at `first` lets BEGIN:VCALENDAR itself raise the depth to 1, so an event's own
  // properties are met at depth 2 and its alarm's at 3.
  for (std::size_t i = first; i < lines.size(); ++i) {
    std::string& line = lines[i];
    if (trimmed(line).empty()) continue;
    const std::string name = nameOf(line);
    if (depth == 2 && (name == "UID" || name == "SUMMARY")) {
      // A line without a colon gives an empty value: for "UID", min(npos, 2) + 1 is 3, the line's
      // size. The line is not empty here, so `size() - 1` cannot wrap.
      const std::string_view value =
          std::string_view(line).substr(std::min(line.find(':'), line.size() - 1) + 1);
      if (name == "UID") {
        uid = trimmed(value);
      } else if (edgeIsBlank(value)) {
        edgeBlankSummary = unescapedText(value);
      }
    }
    // UID and SUMMARY may come in either order, so they are paired only when their component ends,
    // before the depth drops. Clearing both keeps them from leaking into the next one; a summary
    // without a UID is discarded.
    if (name == "END" && depth == 2) {
      if (edgeBlankSummary && !uid.empty()) prepared.edgeBlankSummaries[uid] = std::move(*edgeBlankSummary);
      uid.clear();
      edgeBlankSummary.reset();
    }
    // The depth rises only on a BEGIN, as `&&` skips the increment otherwise. The 17th open level
    // drops everything gathered so far, `isCalendar` included.
    if (name == "BEGIN" && ++depth > kMaxComponentDepth) {
      prepared = PreparedCalendar{};
      prepared.problem = "its components nest more than " + std::to_string(kMaxComponentDepth) + " deep";
      return prepared;
    }
    if (name == "END") {
      --depth;
      if (depth == 0) hasEnd = true;
    }
    if (name == "VERSION" && depth == 1) hasVersion = true;
    if (name == "DTSTART" || name == "DTEND" || name == "RECURRENCE-ID" || name == "EXDATE" || name == "RDATE") {
      // Counts changed lines, not values: an EXDATE with three mended values adds one.
      if (dropTimeOfDateValues(line)) ++datesWithTime;
    }
    prepared.text += line;
    prepared.text += "\r\n";
  }
  if (!hasEnd) {
    prepared.text += "END:VCALENDAR\r\n";
    prepared.leniencyNotes.push_back("the calendar had no END:VCALENDAR");
  }
  // A missing VERSION is only noted; unlike the missing end, no line is added for it.
  if (!hasVersion) prepared.leniencyNotes.push_back("the calendar had no VERSION (read as 2.0)");
  if (datesWithTime > 0) {
    prepared.leniencyNotes.push_back(std::to_string(datesWithTime) +
                                     (datesWithTime == 1 ? " date" : " dates") +
                                     " marked VALUE=DATE carried a time, which was dropped");
  }
  return prepared;
}

CalendarStart calendarStartOf(std::string_view text) {
  static constexpr std::string_view kBom = "\xEF\xBB\xBF";
  // One or two bytes may be the start of a byte order mark. An empty text lands here too, since
  // every string starts with the empty one.
  if (text.size() < kBom.size() && kBom.starts_with(text)) return CalendarStart::undecided;
  if (text.starts_with(kBom)) text.remove_prefix(kBom.size());
  // Blank lines may come first; a line end followed by a blank or a tab folds the line.
  std::size_t at = text.find_first_not_of(" \t\r\n");
  if (at == std::string_view::npos) return CalendarStart::undecided;
  static constexpr std::string_view kFirstLine = "BEGIN:VCALENDAR";
  std::size_t matched = 0;
  while (matched < kFirstLine.size()) {
    if (at == text.size()) return CalendarStart::undecided;
    const std::string_view rest = text.substr(at);
    const std::size_t fold = rest.starts_with("\r\n") ? 2 : rest.starts_with("\n") ? 1 : 0;
    if (fold > 0) {
      if (rest.size() == fold) return CalendarStart::undecided;
      if (rest[fold] != ' ' && rest[fold] != '\t') return CalendarStart::notCalendar;
      // Skips the line end and the folding character while `matched` stays. In "BEGIN:VCAL\r\n
      // ENDAR" the fold is met at 10 with 10 characters matched, and matching goes on at 13.
      at += fold + 1;
      continue;
    }
    char c = text[at];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kFirstLine[matched]) return CalendarStart::notCalendar;
    ++matched;
    ++at;
  }
  // What follows the 15 characters is not looked at: "BEGIN:VCALENDARX" passes here and is refused
  // by prepareCalendar, which compares the whole line.
  return CalendarStart::calendar;
}

}  // namespace pel::ical::detail
