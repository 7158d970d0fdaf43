/*
 * Works out which imported lines are new to a reminder file, and puts the result of an import into
 * words. The two meet in the caller: the number of lines that linesNotIn returns is what
 * importReport takes as `added`. Nothing here reads or writes a file or keeps state between calls.
 */
#include <unordered_map>

#include "core/ical/ical_exchange.h"
#include "core/text/text.h"

namespace pel::ical {

std::size_t ImportResult::count(EventOutcome outcome) const {
  std::size_t n = 0;
  for (const EventReport& event : events) {
    if (event.outcome == outcome) ++n;
  }
  return n;
}

std::vector<std::string> linesNotIn(const std::vector<std::string>& lines, const std::vector<std::string>& existing) {
  // How many copies of each line the file holds that the calendar's lines have not yet matched.
  std::unordered_map<std::string_view, std::size_t> unmatched;
  // The keys are views into `lines`, which must stay unchanged while the map lives. Every line
  // gets an entry here, so the last loop can use what find returns without a check.
  for (const std::string& line : lines) unmatched.try_emplace(line, 0);
  for (const std::string& line : existing) {
    if (const auto it = unmatched.find(line); it != unmatched.end()) ++it->second;
  }
  std::vector<std::string> fresh;
  for (const std::string& line : lines) {
    // Each copy in the file uses up one copy from the calendar, the earliest first. With `lines`
    // A, A, A, B and `existing` A, C, the count for A is 1 and C is ignored: the first A is
    // matched, and A, A, B are returned.
    std::size_t& held = unmatched.find(line)->second;
    if (held > 0) {
      --held;
    } else {
      fresh.push_back(line);
    }
  }
  return fresh;
}

namespace {

std::string plural(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// "UID uid "summary": reason", every part as a message shows a text from outside.
std::string shownEvent(const EventReport& event) {
  return "UID " + text::shownSafely(event.uid) + " \"" + text::shownSafely(event.summary) +
         "\": " + text::shownSafely(event.reason);
}

}  // namespace

std::string importReport(const ImportResult& result, std::size_t added) {
  std::string report;
  const std::size_t exact = result.count(EventOutcome::exact);
  const std::size_t expanded = result.count(EventOutcome::expanded);
  const std::size_t changed = result.count(EventOutcome::changed);
  const std::size_t left = result.count(EventOutcome::notImported);
  report += plural(result.events.size(), "event", "events") + ": " + std::to_string(exact) +
            " imported exactly, " + (changed > 0 ? std::to_string(changed) + " imported changed, " : "") +
            std::to_string(expanded) + " expanded into one-time reminders, " + std::to_string(left) +
            " not imported\n";
  for (const EventReport& event : result.events) {
    if (event.outcome == EventOutcome::changed) report += "changed: " + shownEvent(event) + "\n";
  }
  // An expanded event is listed only when it has a remark; otherwise it shows up in the count
  // alone.
  for (const EventReport& event : result.events) {
    if (event.outcome == EventOutcome::expanded && !event.reason.empty()) {
      report += "expanded: " + shownEvent(event) + "\n";
    }
  }
  for (const EventReport& event : result.events) {
    if (event.outcome == EventOutcome::notImported) {
      report += "not imported: " + shownEvent(event) + "\n";
    }
  }
  if (!result.notCarried.empty()) {
    report += "not carried by the lines:";
    const char* separator = " ";
    for (const auto& [name, events] : result.notCarried) {
      report += separator + text::shownSafely(name) + " (" + plural(events, "event", "events") + ")";
      separator = ", ";
    }
    report += "\n";
  }
  if (!result.localZone.empty())
    report += "times are in the local time zone " + text::shownSafely(result.localZone) + "\n";
  for (const std::string& note : result.leniencyNotes) report += "note: " + text::shownSafely(note) + "\n";
  // The min keeps this unsigned subtraction from wrapping round should `added` exceed the lines
  // given. With 5 lines and 2 added, 3 are reported as already in the file.
  const std::size_t already = result.lines.size() - std::min(added, result.lines.size());
  report += plural(added, "line", "lines") + " added";
  if (already > 0) report += ", " + plural(already, "line was", "lines were") + " already in the file";
  report += "\n";
  return report;
}

}  // namespace pel::ical
