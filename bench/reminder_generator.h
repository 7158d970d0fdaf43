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
//
// Four mixes:
// - everyday: the mix above, with about 3,600 lines due on any one date;
// - lifetime: what one person's file holds after a lifetime: a few hundred periodic reminders
//   and the rest one-time reminders spread over 1753-2078, so that a handful fall on any day;
// - paged: a lifetime's file whose one-time reminders lie thicker over the years the person
//   lives (1990-2035), so that about 38 are due on a day of those years (31-45 on nine days in
//   ten) and both daily screens stop four or five times at "more - Hit ENTER" while they scan;
// - crowded: the everyday mix with many more weekly lines, about 13,000 due on any one date.
namespace pel::bench {

enum class Mix { everyday, lifetime, paged, crowded };

// Cumulative shares out of 10,000 lines of each kind; the overlong lines take what is left.
struct MixShares {
  std::uint64_t dated, yearly, monthly, weekly, daily, setAside, typed;
};
constexpr MixShares cumulativeShares(std::uint64_t dated, std::uint64_t weekly) {
  MixShares shares{dated, 0, 0, 0, 0, 0, 0};
  shares.yearly = shares.dated + 1'200;
  shares.monthly = shares.yearly + 250;
  shares.weekly = shares.monthly + weekly;
  shares.daily = shares.weekly + 10;
  shares.setAside = shares.daily + 400;
  shares.typed = shares.setAside + 300;
  return shares;
}

class ReminderGenerator {
 public:
  explicit ReminderGenerator(std::uint64_t seed = 1, Mix mix = Mix::everyday)
      : state_(seed),
        shares_(mix == Mix::crowded ? kCrowded : kEveryday),
        lifetime_(mix == Mix::lifetime || mix == Mix::paged),
        paged_(mix == Mix::paged) {}

  // The next line, without its line end.
  std::string nextLine() {
    if (lifetime_) return lifetimeLine();
    const std::uint64_t roll = below(10'000);
    if (roll < shares_.dated) return keyed(monthAndDay(), year(), text());
    if (roll < shares_.yearly) return keyed(monthAndDay(), "YEAR", text());
    if (roll < shares_.monthly) return keyed("00" + twoDigits(1 + below(31)), "MONT", text());
    if (roll < shares_.weekly) return keyed("000" + std::to_string(below(7)), "WEEK", text());
    if (roll < shares_.daily) return keyed("0000", "DALY", text());
    if (roll < shares_.setAside) return "xx" + keyed(monthAndDay(), below(4) == 0 ? "YEAR" : year(), text());
    if (roll < shares_.typed) return typedLine();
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
  static constexpr MixShares kEveryday = cumulativeShares(7'730, 100);
  // 680 of every 10,000 one-time lines become weekly ones: a seventh of them fall on any date.
  static constexpr MixShares kCrowded = cumulativeShares(7'730 - 680, 100 + 680);
  static_assert(kEveryday.typed < 10'000 && kCrowded.typed < 10'000, "the overlong lines need a share");

  // Periodic lines per million in the lifetime mix, and its years.
  static constexpr std::uint64_t kLifetimePeriodicShare = 300;
  static constexpr std::uint64_t kFirstLifetimeYear = 1753;
  static constexpr std::uint64_t kLastLifetimeYear = 2078;
  // The paged mix: the share per thousand of one-time lines within the person's own years (on
  // top of the even spread, this makes about 13 a day there), and its periodic lines: fewer
  // daily ones, so that a day's due lines come from every kind.
  static constexpr std::uint64_t kOwnYearsShare = 90;
  static constexpr std::uint64_t kFirstOwnYear = 1990;
  static constexpr std::uint64_t kLastOwnYear = 2035;
  static constexpr std::uint64_t kPagedPeriodicShare = 400;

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

  std::uint64_t yearIn(std::uint64_t first, std::uint64_t last) { return first + below(last - first + 1); }

  std::string lifetimeLine() {
    if (below(1'000'000) >= (paged_ ? kPagedPeriodicShare : kLifetimePeriodicShare)) {
      const std::uint64_t year = paged_ && below(1'000) < kOwnYearsShare
                                     ? yearIn(kFirstOwnYear, kLastOwnYear)
                                     : yearIn(kFirstLifetimeYear, kLastLifetimeYear);
      return keyed(monthAndDay(), std::to_string(year), lifetimeText());
    }
    if (paged_) return pagedPeriodicLine();
    switch (below(10)) {
      case 0:
        return keyed("0000", "DALY", text());
      case 1:
      case 2:
        return keyed("000" + std::to_string(below(7)), "WEEK", text());
      case 3:
      case 4:
        return keyed("00" + twoDigits(1 + below(31)), "MONT", text());
      default:
        return keyed(monthAndDay(), "YEAR", text());
    }
  }

  // Daily 3 per cent, weekly and monthly 15 each, the rest yearly: about 12 daily lines, 9
  // weekly, 2 monthly and a yearly one now and then due on any day.
  std::string pagedPeriodicLine() {
    const std::uint64_t roll = below(100);
    if (roll < 3) return keyed("0000", "DALY", text());
    if (roll < 18) return keyed("000" + std::to_string(below(7)), "WEEK", text());
    if (roll < 33) return keyed("00" + twoDigits(1 + below(31)), "MONT", text());
    return keyed(monthAndDay(), "YEAR", text());
  }

  // A little longer than the everyday texts: a lifetime's notes run to about 32 bytes a line.
  std::string lifetimeText() {
    if (below(100) < 6) return words(1 + below(3)) + ", " + words(1 + below(3));
    return words(2 + below(4));
  }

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
  MixShares shares_;
  bool lifetime_;
  bool paged_;
};

}  // namespace pel::bench
