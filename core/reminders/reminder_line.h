#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/text/text.h"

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

// The rule a kind field names: one of the four kind codes, or anything else, which is a dated
// reminder's year.
enum class Kind { daily, weekly, monthly, yearly, dated };

// n < 10: "0" and the last character of n's decimal text; otherwise its last two characters
// (7 "07", 12 "12", 0 "00", -3 "03", 123 "23").
std::string twoDigitForm(long long n);
// The number twoDigitForm(n) spells (7 gives 7, 123 gives 23, -3 gives 3): a typed day or month
// as a periodic line's key holds it.
int twoDigitValue(long long n);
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
inline constexpr std::size_t kKindPosition = 6;  // counted from 1
inline constexpr std::size_t kKindWidth = 4;
inline std::string_view kindField(std::string_view line) {
  if (line.size() < kKindPosition) return {};
  return line.substr(kKindPosition - 1, kKindWidth);
}
// The numeric value of characters 6-9 (0 for a kind code).
double kindValue(std::string_view line);
bool isKindCode(std::string_view field);
// The line from character 10 on: the blank before the text, then the text.
std::string shownText(std::string_view line);
// The same, as a view that lies in `line`: for a reader that only passes it on.
std::string_view shownTextView(std::string_view line);

// What a reminder line says, read once: the one reading every scan, the agenda, the purge, the
// export and the import share. Its kind, its date key (keyValue), its kind field as written
// (kindField), its year (kindValue: 0 for a kind code) and where its text starts (the blank
// before it, as shownText; the line's end for a shorter line).
struct Record {
  Kind kind = Kind::dated;
  double key = 0;
  double year = 0;
  std::size_t textStart = 0;
  std::string_view kindField;  // lies in the line
};

namespace detail {
// Any line, read field by field.
Record parseAnyRecord(std::string_view line);
// Four characters as one number, to tell a kind field from the codes at once.
constexpr std::uint32_t codeOf(const char* at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(at[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(at[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(at[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(at[3])) << 24;
}
// The two below are asked of every record of a file, so the four characters are taken as one
// number: a digit is a byte 0x30-0x39, whose high half stays 3 when 6 is added to it.
constexpr bool fourDigits(const char* at) {
  const std::uint32_t code = codeOf(at);
  return (code & 0xF0F0F0F0U) == 0x30303030U && ((code + 0x06060606U) & 0xF0F0F0F0U) == 0x30303030U;
}
// Of four digits: each byte's digit, then the first and second digits as one number in the low
// byte and the third and fourth in the third byte.
constexpr int fourDigitValue(const char* at) {
  const std::uint32_t digits = codeOf(at) - 0x30303030U;
  const std::uint32_t pairs = (digits * 10 + (digits >> 8)) & 0x00FF00FFU;
  return static_cast<int>((pairs & 0xFFU) * 100 + (pairs >> 16));
}
}  // namespace detail

// The agenda reads every record of a file this way, and nearly every one is four digits, a
// blank and a kind code or four digits more: those are read here at once, with the values the
// fields give; every other shape goes field by field.
inline Record parseRecord(std::string_view line) {
  using namespace detail;
  if (line.size() >= 9 && fourDigits(line.data())) {
    const char* kind = line.data() + (kKindPosition - 1);
    Record record;
    record.key = fourDigitValue(line.data());
    record.textStart = 9;
    record.kindField = line.substr(kKindPosition - 1, kKindWidth);
    if (fourDigits(kind)) {
      record.year = fourDigitValue(kind);
      return record;
    }
    const std::uint32_t code = codeOf(kind);
    if (code == codeOf(kDaily.data()))
      record.kind = Kind::daily;
    else if (code == codeOf(kWeekly.data()))
      record.kind = Kind::weekly;
    else if (code == codeOf(kMonthly.data()))
      record.kind = Kind::monthly;
    else if (code == codeOf(kYearly.data()))
      record.kind = Kind::yearly;
    else
      return parseAnyRecord(line);
    return record;
  }
  return parseAnyRecord(line);
}

}  // namespace pel::reminder
