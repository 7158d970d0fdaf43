/*
 * Carries a reminder line's bytes through a calendar text and back. withExactLine escapes the
 * bytes into one property, folds it and puts it right before the first event's END line;
 * exactLineOf unfolds the calendar, finds the property and decodes it. Both sides use keptAsItIs,
 * so a byte the writer would have escaped is refused when it comes unescaped.
 */
#include "core/sync/exact_line.h"

#include <cctype>
#include <vector>

namespace pel::exact_line {
namespace {

constexpr std::string_view kHex = "0123456789ABCDEF";
// iCalendar's longest line, in octets, before a fold.
constexpr std::size_t kFoldAt = 75;

// '%' is not in the set, so a percent sign in a line is written as %25 and a '%' in the value can
// only start an escape.
bool keptAsItIs(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '@' || c == '/' || c == ':' ||
         c == '+' || c == '(' || c == ')' || c == '!' || c == '?' || c == '*' || c == '#' || c == '=' ||
         c == '&';
}

int hexValue(char c) {
  const std::size_t at = kHex.find(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

std::string folded(std::string_view content) {
  std::string out;
  std::size_t room = kFoldAt;
  while (content.size() > room) {
    out.append(content.substr(0, room));
    out += "\r\n ";
    content.remove_prefix(room);
    // The blank that opens a continuation takes one of its 75 octets: 150 bytes of content become
    // pieces of 75, 74 and 1.
    room = kFoldAt - 1;
  }
  out.append(content);
  return out + "\r\n";
}

// The calendar's content lines, unfolded: a line that starts with a blank or a tab goes on
// the one before.
std::vector<std::string> unfoldedLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!lines.empty() && (line.starts_with(' ') || line.starts_with('\t'))) {
      lines.back().append(line.substr(1));
    } else {
      lines.emplace_back(line);
    }
  }
  return lines;
}

}  // namespace

std::optional<std::string> withExactLine(std::string_view calendar, std::string_view line) {
  const std::size_t end = calendar.find("END:VEVENT\r\n");
  // The match must start a line; the same words at the end of a longer line give nothing.
  if (end == std::string_view::npos || (end > 0 && calendar[end - 1] != '\n')) return std::nullopt;
  std::string property(kProperty);
  property += ':';
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (keptAsItIs(byte)) {
      property += c;
    } else {
      property += '%';
      property += kHex[byte >> 4];
      property += kHex[byte & 0xF];
    }
  }
  std::string text(calendar.substr(0, end));
  text += folded(property);
  text.append(calendar.substr(end));
  return text;
}

std::optional<std::string> exactLineOf(std::string_view calendar) {
  if (calendar.find(kProperty) == std::string_view::npos) return std::nullopt;
  std::optional<std::string> found;
  int events = 0;
  const std::string prefix = std::string(kProperty) + ":";
  for (const std::string& line : unfoldedLines(calendar)) {
    if (line == "BEGIN:VEVENT") ++events;
    if (!line.starts_with(prefix)) continue;
    // A second property gives nothing, even when both hold the same bytes.
    if (found) return std::nullopt;
    std::string bytes;
    const std::string_view value = std::string_view(line).substr(prefix.size());
    for (std::size_t at = 0; at < value.size(); ++at) {
      if (value[at] != '%') {
        if (!keptAsItIs(static_cast<unsigned char>(value[at]))) return std::nullopt;
        bytes += value[at];
        continue;
      }
      // An escape cut short, such as "%4" at the value's end, counts as a bad digit.
      const int high = at + 1 < value.size() ? hexValue(value[at + 1]) : -1;
      const int low = at + 2 < value.size() ? hexValue(value[at + 2]) : -1;
      if (high < 0 || low < 0) return std::nullopt;
      bytes += static_cast<char>(high * 16 + low);
      // Steps over the two digits; the loop's own increment accounts for the '%'.
      at += 2;
    }
    found = std::move(bytes);
  }
  if (events != 1) return std::nullopt;
  return found;
}

}  // namespace pel::exact_line
