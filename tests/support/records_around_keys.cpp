/*
 * Crosses a list of key texts with a list of kind texts into record lines, then appends generated
 * lines; duplicates are kept.
 */
#include "tests/support/records_around_keys.h"

#include "bench/reminder_generator.h"

namespace pel::testing {

namespace {

// Pads with zeros on the left, so 315 gives "0315"; longer numbers stay whole. A negative value
// would give text like "00-1", so the caller drops those first.
std::string fourDigits(int value) {
  std::string text = std::to_string(value);
  return text.size() < 4 ? std::string(4 - text.size(), '0') + text : text;
}

}  // namespace

std::vector<std::string> recordsAroundKeys(const std::vector<int>& keys, int year) {
  std::vector<std::string> keyTexts;
  for (const int key : keys) {
    for (const int near : {key - 1, key, key + 1}) {
      if (near >= 0) keyTexts.push_back(fourDigits(near));
    }
    // The same value written other ways, which the rules read as that number too.
    const std::string digits = std::to_string(key);
    // Each form is four characters wide: 5 gives "   5", "  +5" and "  5.". A four-digit key has
    // no room, and the unsigned 3 - size would wrap round.
    if (digits.size() < 4) {
      const std::string blanks(3 - digits.size(), ' ');
      keyTexts.push_back(blanks + " " + digits);
      keyTexts.push_back(blanks + "+" + digits);
      keyTexts.push_back(blanks + digits + ".");
    }
  }
  for (const char* odd : {"", "0", "xx03", "zz00", "  00", "-001", "9999", "0000"})
    keyTexts.emplace_back(odd);

  std::vector<std::string> kinds{"DALY", "WEEK", "MONT", "YEAR", "daly", "Week", "", "DAL"};
  const std::string yearText = std::to_string(year);
  // For 2026: "2026", "2027", " 026" and "202.".
  for (const std::string& kind :
       {yearText, std::to_string(year + 1), " " + yearText.substr(1), yearText.substr(0, 3) + "."})
    kinds.push_back(kind);
  std::vector<std::string> records;
  for (const std::string& key : keyTexts) {
    records.push_back(key);
    for (const std::string& kind : kinds) {
      records.push_back(key + " " + kind);
      records.push_back(key + " " + kind + " Dentist at 3");
      records.push_back(key + kind + " glued");
    }
  }
  for (const bench::Mix mix : {bench::Mix::everyday, bench::Mix::paged, bench::Mix::crowded}) {
    // A fresh generator for each mix, adding 20,000 lines apiece.
    bench::ReminderGenerator generator(5, mix);
    for (int i = 0; i < 20'000; ++i) records.push_back(generator.nextLine());
  }
  return records;
}

}  // namespace pel::testing
