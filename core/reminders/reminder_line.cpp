#include "core/reminders/reminder_line.h"

#include <array>
#include <cstddef>

#include "core/text/text.h"

namespace pel::reminder {

namespace {

// Field positions within a reminder line, counted from 1.
constexpr std::size_t kKeyWidth = 4;
constexpr std::size_t kKindPosition = 6;
constexpr std::size_t kKindWidth = 4;
constexpr std::size_t kShownPosition = 10;

constexpr std::array<std::string_view, 4> kKindCodes{kDaily, kWeekly, kMonthly, kYearly};

// Up to `count` characters from `position` on; none when the line is shorter. Lines come from
// files and typing, so a short one is ordinary and never an error.
std::string_view part(std::string_view line, std::size_t position,
                      std::size_t count = std::string_view::npos) {
  if (line.size() < position) return {};
  return line.substr(position - 1, count);
}

// Fields are read by their numeric value, and a real is turned into an integer by rounding;
// four characters always give a value that fits.
}  // namespace

std::string twoDigitForm(long long n) {
  const std::string decimal = text::decimalText(n);
  if (n < 10) return "0" + text::right(decimal, 1);
  return text::right(decimal, 2);
}

std::string datedKey(int day, int month, int year) {
  return twoDigitForm(month) + twoDigitForm(day) + text::decimalText(static_cast<long long>(year));
}

double keyValue(std::string_view line) { return text::numericValue(part(line, 1, kKeyWidth)); }

std::string kindField(std::string_view line) { return std::string(part(line, kKindPosition, kKindWidth)); }

double kindValue(std::string_view line) { return text::numericValue(kindField(line)); }

bool isKindCode(std::string_view field) {
  for (const std::string_view code : kKindCodes) {
    if (field == code) return true;
  }
  return false;
}

std::string shownText(std::string_view line) { return std::string(part(line, kShownPosition)); }

}  // namespace pel::reminder
