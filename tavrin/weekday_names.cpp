/*
 * Splits a built-in comma-separated line into items and hands back exactly seven weekday names.
 * The loader passes the line through the splitter, checks the count, then copies the items into a
 * fixed array in line order.
 */
#include "tavrin/weekday_names.h"

#include "core/errors/runtime_error.h"

namespace pel {

std::string_view weekdayDataLine() {
  return " SUNDAY, MONDAY, TUESDAY, WEDNESDAY, THURSDAY, FRIDAY, SATURDAY";
}

namespace detail {

std::vector<std::string> dataItems(std::string_view line) {
  std::vector<std::string> items;
  std::size_t at = 0;
  while (true) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    std::string item;
    if (at < line.size() && line[at] == '"') {
      // Without a closing quote the item takes the rest of the line. Text between a closing quote
      // and the next comma is dropped.
      const std::size_t close = line.find('"', at + 1);
      const std::size_t end = close == std::string_view::npos ? line.size() : close;
      item = std::string{line.substr(at + 1, end - at - 1)};
      at = line.find(',', end);
    } else {
      const std::size_t comma = line.find(',', at);
      const std::size_t end = comma == std::string_view::npos ? line.size() : comma;
      item = std::string{line.substr(at, end - at)};
      while (!item.empty() && item.back() == ' ') item.pop_back();
      at = comma;
    }
    // Empty items count too: "A," gives "A" and "", and an empty line gives one empty item.
    items.push_back(std::move(item));
    if (at == std::string_view::npos) return items;
    ++at;  // past the comma
  }
}

}  // namespace detail

std::array<std::string, 7> loadWeekdayNames() {
  const std::vector<std::string> items = detail::dataItems(weekdayDataLine());
  // Must precede the copy, which indexes items unchecked.
  if (items.size() != 7) throwIllegalFunctionCall("the weekday data line must hold seven names");
  std::array<std::string, 7> names;
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = items[i];
  return names;
}

}  // namespace pel
