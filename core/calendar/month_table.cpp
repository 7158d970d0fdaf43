/*
 * Builds the month table from lines of data and answers lookups by month number, 1 to 12. Loading
 * splits the lines into items, checks their count, then reads them in pairs of name and length; a
 * bad count or length throws before a table is returned. Lookups of lengths and names pass through
 * one range check.
 */
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar/calendar.h"
#include "core/errors/runtime_error.h"
#include "core/text/text.h"

namespace pel {
namespace {

constexpr int kItemCount = 24;

std::int16_t daysItem(std::string_view item) {
  if (item.empty() || item.size() > 4) throwIllegalFunctionCall("month length \"" + std::string(item) + "\"");
  int value = 0;
  for (const char c : item) {
    if (!text::isDigit(c)) throwIllegalFunctionCall("month length \"" + std::string(item) + "\"");
    value = value * 10 + (c - '0');
  }
  // Four digits give at most 9999, which fits the 16 bits.
  return static_cast<std::int16_t>(value);
}

std::string nameField(std::string_view item) {
  std::string field(item.substr(0, kNameFieldWidth));
  field.resize(kNameFieldWidth, ' ');
  return field;
}

}  // namespace

std::span<const std::string_view> monthDataLines() { return kMonthDataLines; }

MonthTable MonthTable::load() { return fromDataLines(monthDataLines()); }

MonthTable MonthTable::fromDataLines(std::span<const std::string_view> lines) {
  const std::vector<std::string_view> items = detail::dataItemsOf(lines);
  if (items.size() != kItemCount) {
    throwIllegalFunctionCall("month data holds " + std::to_string(items.size()) + " items, not 24");
  }
  MonthTable table;
  for (std::size_t i = 0; i < table.entries_.size(); ++i) {
    // Names sit at even items and lengths at odd ones: February, i = 1, reads items 2 and 3.
    table.entries_[i].name = nameField(items[2 * i]);
    table.entries_[i].days = daysItem(items[2 * i + 1]);
  }
  return table;
}

const MonthTable::Entry& MonthTable::entry(int month) const {
  if (month < 1 || month > 12) throwIllegalFunctionCall("month " + std::to_string(month) + " (use 1-12)");
  return entries_[static_cast<std::size_t>(month - 1)];
}

std::int16_t MonthTable::daysOf(int month) const { return entry(month).days; }

const std::string& MonthTable::nameOf(int month) const { return entry(month).name; }

std::string MonthTable::trimmedNameOf(int month) const {
  const std::string& name = nameOf(month);
  // For a name of blanks alone the search gives npos, and npos + 1 wraps to 0: the result is
  // empty.
  return name.substr(0, name.find_last_not_of(' ') + 1);
}

}  // namespace pel
