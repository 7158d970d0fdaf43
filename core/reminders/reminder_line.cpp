#include "core/reminders/reminder_line.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "core/text/text.h"

namespace pel::reminder {

namespace {

// Field positions within a reminder line, counted from 1.
constexpr std::size_t kKeyWidth = 4;
constexpr std::size_t kShownPosition = 10;

constexpr std::array<std::string_view, 4> kKindCodes{kDaily, kWeekly, kMonthly, kYearly};

// Up to `count` characters from `position` on; none when the line is shorter. Lines come from
// files and typing, so a short one is ordinary and never an error.
std::string_view part(std::string_view line, std::size_t position,
                      std::size_t count = std::string_view::npos) {
  if (line.size() < position) return {};
  return line.substr(position - 1, count);
}

// The numeric value of a four-character field. The daily displays judge every record of the
// file by two of these, so the two shapes nearly every field has - four digits, or a text that
// cannot start a number such as a kind code - are read directly; everything else (blanks, a
// sign, a decimal point, a short field) goes the general way, which gives the same values.
double fieldValue(std::string_view field) {
  if (field.size() == 4 && detail::fourDigits(field.data())) return detail::fourDigitValue(field.data());
  if (!field.empty()) {
    const char first = field.front();
    const bool mayStartNumber =
        text::isDigit(first) || first == ' ' || first == '+' || first == '-' || first == '.';
    if (!mayStartNumber) return 0.0;
  }
  return text::numericValue(field);
}

}  // namespace

Record detail::parseAnyRecord(std::string_view line) {
  Record record;
  record.kindField = kindField(line);
  record.kind = record.kindField == kDaily     ? Kind::daily
                : record.kindField == kWeekly  ? Kind::weekly
                : record.kindField == kMonthly ? Kind::monthly
                : record.kindField == kYearly  ? Kind::yearly
                                               : Kind::dated;
  record.key = keyValue(line);
  record.year = record.kind == Kind::dated ? fieldValue(record.kindField) : 0.0;
  record.textStart = std::min(line.size(), kShownPosition - 1);
  return record;
}

namespace {

// twoDigitForm's two characters, put at `at`: the last digit of n's decimal text (of its
// magnitude, as the sign comes first) and the one before it, or "0" for a number below 10.
void putTwoDigits(char* at, long long n) {
  const unsigned long long magnitude =
      n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
  at[0] = n < 10 ? '0' : static_cast<char>('0' + magnitude / 10 % 10);
  at[1] = static_cast<char>('0' + magnitude % 10);
}

}  // namespace

std::string twoDigitForm(long long n) {
  std::string form(2, '0');
  putTwoDigits(form.data(), n);
  return form;
}

int twoDigitValue(long long n) {
  const std::string form = twoDigitForm(n);
  return (form[0] - '0') * 10 + (form[1] - '0');
}

// Made in place: the export works this out for every line of a file.
std::string datedKey(int day, int month, int year) {
  std::string key(4, '0');
  putTwoDigits(key.data(), month);
  putTwoDigits(key.data() + 2, day);
  key += text::decimalText(static_cast<long long>(year));
  return key;
}

std::string datedLine(int day, int month, int year, std::string_view text) {
  std::string line = datedKey(day, month, year);
  line += ' ';
  line += text;
  return line;
}

std::string periodicLine(int key, Kind kind, std::string_view text) {
  const std::string_view code = kind == Kind::daily     ? kDaily
                                : kind == Kind::weekly  ? kWeekly
                                : kind == Kind::monthly ? kMonthly
                                                        : kYearly;
  const std::string digits = std::to_string(key);
  std::string line = std::string(digits.size() < kKeyWidth ? kKeyWidth - digits.size() : 0, '0') + digits;
  line += ' ';
  line += code;
  line += ' ';
  line += text;
  return line;
}

double keyValue(std::string_view line) { return fieldValue(part(line, 1, kKeyWidth)); }

double kindValue(std::string_view line) { return fieldValue(kindField(line)); }

bool isKindCode(std::string_view field) {
  for (const std::string_view code : kKindCodes) {
    if (field == code) return true;
  }
  return false;
}

std::string shownText(std::string_view line) { return std::string(shownTextView(line)); }

std::string_view shownTextView(std::string_view line) { return part(line, kShownPosition); }

}  // namespace pel::reminder
