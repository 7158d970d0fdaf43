#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The reminder line: "KKKK FFFF text" - a four-digit date key, a blank, a kind field (a kind
// code or a dated reminder's four-digit year), a blank, and the reminder text.
namespace pel::reminder {

inline constexpr std::string_view kDaily = "DALY";
inline constexpr std::string_view kWeekly = "WEEK";
inline constexpr std::string_view kMonthly = "MONT";
inline constexpr std::string_view kYearly = "YEAR";
inline constexpr std::string_view kDeletionMark = "zz";
inline constexpr std::string_view kSetAsideMark = "xx";
inline constexpr std::string_view kSeedLine = "0101 YEAR Happy New Year!!!";

// What a reminder line says, read once: the one reading every scan, the agenda, the purge, the
// export and the import share.
enum class Kind { daily, weekly, monthly, yearly, dated };
struct Record {
  double key = 0;                // characters 1-4 as a number, unrounded (0 when not one)
  std::string_view kindField;    // characters 6-9 as written; lies in the line
  Kind kind = Kind::dated;       // a kind code, or dated for any other field
  double year = 0;               // a dated line's year (characters 6-9 as a number), else 0
  std::size_t textStart = 0;     // where the shown text starts (the blank before the text)
};
Record parseRecord(std::string_view line);

// n < 10: "0" and the last character of n's decimal text; otherwise its last two characters
// (7 "07", 12 "12", 0 "00", -3 "03", 123 "23").
std::string twoDigitForm(long long n);
// The month and day in two-digit form, then the year's decimal text: "0305 1991".
std::string datedKey(int day, int month, int year);
// A one-time line as every writer of the file makes it: datedKey, a blank, the text.
std::string datedLine(int day, int month, int year, std::string_view text);
// A periodic line: `key` in four digits (a weekday from Sunday, a day of the month, 100 x month
// + day, 0 for a daily line), the kind's code, a blank, the text: "0015 MONT Water plants".
std::string periodicLine(int key, Kind kind, std::string_view text);

// The numeric value of characters 1-4, unrounded: a hand-typed "14.6" matches no day.
double keyValue(std::string_view line);

// Characters 6-9 as text; the view lies in `line`. Inline, as the daily screens ask it of
// every line of the file.
inline std::string_view kindField(std::string_view line) {
  if (line.size() < 6) return {};
  return line.substr(5, 4);
}
// The numeric value of characters 6-9 (0 for a kind code).
double kindValue(std::string_view line);
bool isKindCode(std::string_view field);
// The line from character 10 on: the blank before the text, then the text.
std::string shownText(std::string_view line);

}  // namespace pel::reminder
