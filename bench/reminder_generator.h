#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Realistic reminder files of any size, for the benchmarks and for tests that need a large
// file. The same seed always gives the same file, on every machine: the generator uses its
// own random numbers rather than the standard distributions, whose results differ between
// libraries.
//
// The mix follows what the two programs write and what people do to the file by hand: mostly
// one-time reminders over several decades, then yearly, monthly, weekly and a few daily ones,
// lines set aside by a purge, texts holding a comma, empty texts, lines typed freely in the
// edit pass, and the odd overlong line. Every line ends with CR LF, as the programs write.
// Header-only so that a test can include it without linking anything.
namespace pel::bench {

class ReminderGenerator {
 public:
  explicit ReminderGenerator(std::uint64_t seed = 1) : state_(seed) {}

  // The next line, without its line end.
  std::string nextLine() {
    const std::uint64_t roll = below(10'000);
    if (roll < kDatedShare) return keyed(monthAndDay(), year(), text());
    if (roll < kYearlyShare) return keyed(monthAndDay(), "YEAR", text());
    if (roll < kMonthlyShare) return keyed("00" + twoDigits(1 + below(31)), "MONT", text());
    if (roll < kWeeklyShare) return keyed("000" + std::to_string(below(7)), "WEEK", text());
    if (roll < kDailyShare) return keyed("0000", "DALY", text());
    if (roll < kSetAsideShare) return "xx" + keyed(monthAndDay(), below(4) == 0 ? "YEAR" : year(), text());
    if (roll < kTypedShare) return typedLine();
    return keyed(monthAndDay(), year(), overlongText());
  }

  // `lines` lines, each ended with CR LF.
  std::string lines(std::uint64_t count) {
    std::string file;
    file.reserve(static_cast<std::size_t>(count) * 32);
    for (std::uint64_t i = 0; i < count; ++i) {
      file += nextLine();
      file += "\r\n";
    }
    return file;
  }

 private:
  // Cumulative shares out of 10,000 lines.
  static constexpr std::uint64_t kDatedShare = 7'730;
  static constexpr std::uint64_t kYearlyShare = kDatedShare + 1'200;
  static constexpr std::uint64_t kMonthlyShare = kYearlyShare + 250;
  static constexpr std::uint64_t kWeeklyShare = kMonthlyShare + 100;
  static constexpr std::uint64_t kDailyShare = kWeeklyShare + 10;
  static constexpr std::uint64_t kSetAsideShare = kDailyShare + 400;
  static constexpr std::uint64_t kTypedShare = kSetAsideShare + 300;
  static_assert(kTypedShare < 10'000, "the overlong lines need a share of their own");

  static constexpr std::array<std::string_view, 40> kWords{
      "Dentist", "at",      "3",        "Pay",      "rent",   "Lunch",   "with",     "Anna",
      "Water",   "plants",  "Choir",    "Vitamins", "Call",   "mum",     "Birthday", "of",
      "Bob",     "Meeting", "budget",   "review",   "Car",    "service", "Library",  "books",
      "due",     "Renew",   "passport", "Gym",      "Train",  "10:15",   "to",       "York",
      "Buy",     "milk",    "Tax",      "return",   "Doctor", "Piano",   "lesson",   "bins"};

  // splitmix64: small, fast and the same everywhere.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  std::uint64_t below(std::uint64_t bound) { return next() % bound; }

  static std::string twoDigits(std::uint64_t n) {
    return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
  }

  // A month and day that exist in some year (29 February included), as the dialog writes them.
  std::string monthAndDay() {
    static constexpr std::array<int, 12> kLengths{31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const std::uint64_t month = 1 + below(12);
    const std::uint64_t day = 1 + below(static_cast<std::uint64_t>(kLengths[month - 1]));
    return twoDigits(month) + twoDigits(day);
  }

  std::string year() { return std::to_string(1990 + below(46)); }

  static std::string keyed(const std::string& key, const std::string& kind, const std::string& text) {
    return key + ' ' + kind + ' ' + text;
  }

  std::string words(std::uint64_t count) {
    std::string text;
    for (std::uint64_t i = 0; i < count; ++i) {
      if (i > 0) text += ' ';
      text += kWords[below(kWords.size())];
    }
    return text;
  }

  // One to five words; now and then empty (a ten-character line) or holding a comma, which
  // the daily displays read as two records.
  std::string text() {
    const std::uint64_t roll = below(100);
    if (roll < 2) return {};
    if (roll < 8) return words(1 + below(3)) + ", " + words(1 + below(3));
    return words(1 + below(5));
  }

  // Lines retyped freely in the edit pass or added with an editor: no kind at all, a lower-case
  // kind, a short key, leading blanks, a quoted text, a deletion mark left by hand. None of
  // them reads as a one-time reminder before 1 January, so a purge on that day offers nothing.
  std::string typedLine() {
    switch (below(7)) {
      case 0:
        return "Remember " + words(1 + below(4));
      case 1:
        return monthAndDay() + " year " + words(2);
      case 2:
        return std::to_string(1 + below(999));
      case 3:
        return "   " + keyed("00" + twoDigits(1 + below(31)), "MONT", words(2));
      case 4:
        return std::string(1, '"').append(words(3)).append(", quoted\"");
      case 5:
        return "zz" + keyed(monthAndDay(), year(), words(2));
      default:
        return {};
    }
  }

  // Longer than the 255 characters a field read takes at once.
  std::string overlongText() {
    std::string text = words(40 + below(60));
    if (below(2) == 0) text += ", " + words(5);
    return text;
  }

  std::uint64_t state_;
};

}  // namespace pel::bench
