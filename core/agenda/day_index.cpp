#include <array>
#include <cstdint>

#include "core/agenda/day_index.h"
#include "core/reminders/reminder_line.h"

namespace pel::agenda {
namespace {

// The largest date key any day's number can be: 12 31.
constexpr int kLargestKey = 1231;
constexpr int kKeys = kLargestKey + 1;

// Whether a value within the int range is a whole number.
bool isWhole(double value) { return static_cast<double>(static_cast<int>(value)) == value; }

}  // namespace

// The days a record can be due on. Every rule but the daily one compares the date key with a
// number of the day (100 x month + day, the day, the weekday), and a kind field holding a kind
// code names the one rule it can meet; a dated record can meet only its own date. So each
// record belongs to one slot, and each day has five: the daily one, its weekday's, its day of
// the month's, its month and day's, and its date's. The slots lie in one table: daily, then
// the seven weekdays, the monthly and yearly keys, and the dated keys of each year of the range.
struct DayIndex::Slots {
  static constexpr std::size_t kDaily = 0;
  static constexpr std::size_t kWeekly = 1;
  static constexpr std::size_t kMonthly = kWeekly + 7;
  static constexpr std::size_t kYearly = kMonthly + kKeys;
  static constexpr std::size_t kDated = kYearly + kKeys;
  static constexpr std::size_t kNoDay = static_cast<std::size_t>(-1);

  // The listings held under one slot, in file order, with their tails one after another so
  // that a day reads each of its slots straight through.
  struct Entry {
    std::size_t firstDay = kNoDay;  // the first day of the range this slot comes up on
    std::vector<std::uint64_t> places;
    std::vector<std::size_t> tailEnds;
    std::string tails;

    std::string_view tail(std::size_t i) const {
      const std::size_t start = i == 0 ? 0 : tailEnds[i - 1];
      return std::string_view(tails).substr(start, tailEnds[i] - start);
    }
  };

  int firstYear = 0;
  int lastYear = -1;
  std::vector<Entry> entries;
  // Whether each slot comes up at all, apart from the entries: every record of the file looks
  // here, and this small table stays in the cache where the entries would not.
  std::vector<bool> comesUp;

  std::size_t dated(int year, int key) const {
    return kDated + static_cast<std::size_t>(year - firstYear) * kKeys + static_cast<std::size_t>(key);
  }
  std::array<std::size_t, 5> of(const Day& day) const {
    const CalendarDate& date = day.date;
    const int monthAndDay = 100 * date.month + date.day;
    return {kDaily, kWeekly + static_cast<std::size_t>(day.weekday), kMonthly + static_cast<std::size_t>(date.day),
            kYearly + static_cast<std::size_t>(monthAndDay), dated(date.year, monthAndDay)};
  }
};

DayIndex::DayIndex(std::vector<Day> days, DayRules rules, Tail tail, bool keepDaily)
    : days_(std::move(days)),
      rules_(std::move(rules)),
      tail_(std::move(tail)),
      keepDaily_(keepDaily),
      slots_(std::make_unique<Slots>()) {
  if (days_.empty()) return;
  slots_->firstYear = days_.front().date.year;
  slots_->lastYear = days_.back().date.year;
  const std::size_t slotCount = slots_->dated(slots_->lastYear + 1, 0);
  slots_->entries.resize(slotCount);
  slots_->comesUp.resize(slotCount);
  for (std::size_t i = days_.size(); i-- > 0;) {
    for (const std::size_t slot : slots_->of(days_[i])) {
      slots_->entries[slot].firstDay = i;
      slots_->comesUp[slot] = true;
    }
  }
}

DayIndex::~DayIndex() = default;
DayIndex::DayIndex(DayIndex&&) noexcept = default;
DayIndex& DayIndex::operator=(DayIndex&&) noexcept = default;

std::size_t DayIndex::slotOf(std::string_view record) const {
  if (days_.empty()) return Slots::kNoDay;
  const std::string_view kind = reminder::kindField(record);
  std::size_t slot = 0;
  if (kind == reminder::kDaily) {
    if (!keepDaily_) return Slots::kNoDay;
    slot = Slots::kDaily;
  } else {
    const double key = reminder::keyValue(record);
    if (key < 0 || key > kLargestKey || !isWhole(key)) return Slots::kNoDay;
    const auto whole = static_cast<std::size_t>(key);
    if (kind == reminder::kWeekly) {
      if (whole > 6) return Slots::kNoDay;
      slot = Slots::kWeekly + whole;
    } else if (kind == reminder::kMonthly) {
      slot = Slots::kMonthly + whole;
    } else if (kind == reminder::kYearly) {
      slot = Slots::kYearly + whole;
    } else {
      const double year = reminder::kindValue(record);
      if (year < slots_->firstYear || year > slots_->lastYear || !isWhole(year)) return Slots::kNoDay;
      slot = slots_->dated(static_cast<int>(year), static_cast<int>(whole));
    }
  }
  return slots_->comesUp[slot] ? slot : Slots::kNoDay;
}

bool DayIndex::wants(std::string_view firstCharacters) const { return slotOf(firstCharacters) != Slots::kNoDay; }

void DayIndex::add(std::string_view record) {
  const std::size_t slot = slotOf(record);
  if (slot == Slots::kNoDay) return;
  Slots::Entry& entry = slots_->entries[slot];
  for (const Listing& listing : rules_(record, days_[entry.firstDay])) {
    entry.places.push_back(listings_++);
    tail_(listing.kind, listing.shown, entry.tails);
    entry.tailEnds.push_back(entry.tails.size());
  }
}

void DayIndex::forEachDay(const VisitDay& visit) const {
  // A run of listings in file order: where each stands in the file, and its tail.
  struct Run {
    std::vector<std::uint64_t> places;
    std::vector<std::string_view> tails;
  };
  const auto runOf = [](const Slots::Entry& entry) {
    Run run;
    run.places = entry.places;
    run.tails.reserve(entry.places.size());
    for (std::size_t i = 0; i < entry.places.size(); ++i) run.tails.push_back(entry.tail(i));
    return run;
  };
  // Two runs as one, in file order.
  const auto merged = [](const Run& one, const Run& other) {
    Run run;
    run.places.reserve(one.places.size() + other.places.size());
    run.tails.reserve(run.places.capacity());
    std::size_t i = 0, j = 0;
    while (i < one.places.size() || j < other.places.size()) {
      const bool fromOne = j == other.places.size() || (i < one.places.size() && one.places[i] < other.places[j]);
      const Run& from = fromOne ? one : other;
      std::size_t& at = fromOne ? i : j;
      run.places.push_back(from.places[at]);
      run.tails.push_back(from.tails[at]);
      ++at;
    }
    return run;
  };
  // The daily and weekly lines are most of a long agenda, the same on every day of a weekday:
  // they are merged once for each weekday, not once a day.
  const Run daily = runOf(slots_->entries[Slots::kDaily]);
  std::array<Run, 7> everyWeek;
  for (std::size_t weekday = 0; weekday < 7; ++weekday) {
    everyWeek[weekday] = merged(daily, runOf(slots_->entries[Slots::kWeekly + weekday]));
  }
  std::vector<Run> others(slots_->entries.size());
  for (std::size_t slot = Slots::kMonthly; slot < slots_->entries.size(); ++slot) {
    if (!slots_->entries[slot].places.empty()) others[slot] = runOf(slots_->entries[slot]);
  }

  // A run's next listing.
  struct Cursor {
    const std::uint64_t* place;
    const std::uint64_t* end;
    const std::string_view* tail;
  };
  std::vector<std::string_view> tails;
  for (const Day& day : days_) {
    tails.clear();
    std::array<Cursor, 4> cursors{};
    std::size_t active = 0;
    const auto open = [&](const Run& run) {
      if (run.places.empty()) return;
      cursors[active++] = Cursor{run.places.data(), run.places.data() + run.places.size(), run.tails.data()};
    };
    const std::array<std::size_t, 5> slots = slots_->of(day);
    open(everyWeek[static_cast<std::size_t>(day.weekday)]);
    for (std::size_t i = 2; i < slots.size(); ++i) open(others[slots[i]]);
    // Each run holds its listings in file order; taking the earliest of the runs' next ones
    // each time keeps the day in file order. The last run left goes in as a whole.
    while (active > 1) {
      std::size_t earliest = 0;
      for (std::size_t i = 1; i < active; ++i) {
        if (*cursors[i].place < *cursors[earliest].place) earliest = i;
      }
      Cursor& cursor = cursors[earliest];
      tails.push_back(*cursor.tail++);
      if (++cursor.place == cursor.end) cursor = cursors[--active];
    }
    if (active == 1) tails.insert(tails.end(), cursors[0].tail, cursors[0].tail + (cursors[0].end - cursors[0].place));
    visit(day, tails);
  }
}

}  // namespace pel::agenda
