#include "core/agenda/day_index.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "core/agenda/agenda_writer.h"
#include "core/reminders/due_rule.h"
#include "core/reminders/reminder_line.h"
#include "core/reminders/reminder_time.h"

namespace pel::agenda {
namespace {

// The largest date key any day's number can be: 12 31.
constexpr int kLargestKey = 1231;
constexpr int kKeys = kLargestKey + 1;
// The date keys four digits can write.
constexpr std::size_t kFourDigitKeys = 10000;

// Whether a value within the int range is a whole number.
bool isWhole(double value) { return static_cast<double>(static_cast<int>(value)) == value; }

// A listing's time of day in minutes, for the day's order: kUntimed for a text without one,
// which comes before every timed listing.
constexpr std::int16_t kUntimed = -1;
std::int16_t minutesOf(std::string_view shown) {
  const std::optional<reminder::Timing> timing = reminder::timingOf(textOf(shown));
  return timing ? static_cast<std::int16_t>(timing->start) : kUntimed;
}

}  // namespace

// The days a record can be due on, as the one statement of when a line is due has it
// (reminders/due_rule.h): a daily record on every day, a weekly, monthly or yearly one where
// its key is the number of the day its kind names (dayKeyFor), a dated one on its own date. So
// each record belongs to one slot, and each day has five: the daily one and one for each kind
// at the number the day gives that kind. The slots lie in one table: daily, then the seven
// weekdays, the monthly and yearly keys, and the dated keys of each year of the range.
struct DayIndex::Slots {
  static constexpr std::size_t kDaily = 0;
  static constexpr std::size_t kWeekly = 1;
  static constexpr std::size_t kMonthly = kWeekly + 7;
  static constexpr std::size_t kYearly = kMonthly + kKeys;
  static constexpr std::size_t kDated = kYearly + kKeys;
  static constexpr std::size_t kNoDay = static_cast<std::size_t>(-1);

  // Where the keys of a periodic kind start in the table, and the largest key it holds.
  static constexpr std::size_t firstOf(reminder::Kind kind) {
    return kind == reminder::Kind::weekly ? kWeekly : kind == reminder::Kind::monthly ? kMonthly : kYearly;
  }
  static constexpr std::size_t largestKeyOf(reminder::Kind kind) {
    return kind == reminder::Kind::weekly ? 6 : kLargestKey;
  }

  // The listings held under one slot, in file order: where each stands in the file and its
  // tail, which lies in the batch that made it.
  struct Entry {
    std::size_t firstDay = kNoDay;  // the first day of the range this slot comes up on
    std::vector<std::uint64_t> places;
    std::vector<std::string_view> tails;
    std::vector<std::int16_t> minutes;  // each listing's time (minutesOf)

    std::string_view tail(std::size_t i) const { return tails[i]; }
  };

  int firstYear = 0;
  int lastYear = -1;
  // Where each slot that comes up on a day of the range has its entry, kNoEntry for the
  // others: every record of the file looks here, and this small table stays in the cache
  // where the entries would not. The entries are only those of the slots that come up (a
  // day's agenda has five of the thousands of slots), so that no memory is taken for the rest.
  static constexpr std::uint32_t kNoEntry = static_cast<std::uint32_t>(-1);
  std::vector<std::uint32_t> entryOf;
  std::vector<Entry> entries;
  // Whether a slot of each four-digit date key but the daily one comes up: a record whose key
  // is written in four digits and whose kind field is not the daily code goes to no other slot,
  // so most records of a file are turned away here before their fields are read.
  std::vector<unsigned char> keyComesUp;
  static std::size_t keyOf(std::size_t slot) {
    if (slot < kMonthly) return slot - kWeekly;
    if (slot < kYearly) return slot - kMonthly;
    if (slot < kDated) return slot - kYearly;
    return (slot - kDated) % kKeys;
  }

  // The entry of a slot that may not come up; nullptr when it does not.
  const Entry* entryAt(std::size_t slot) const {
    return entryOf[slot] == kNoEntry ? nullptr : &entries[entryOf[slot]];
  }

  // Records add() took, kept in a batch until the rules are asked about them all at once
  // (the rules' tables stay in the cache for a run of records); `done` keeps the tails the
  // entries show.
  struct KeptRecord {
    std::size_t entry;
    std::size_t recordEnd;  // the record, then the rest of its line up to `end`
    std::size_t end;
    std::size_t day;
  };
  std::string keptText;
  std::vector<KeptRecord> kept;
  // Each on the heap, so that the views stay where they are however the texts are moved.
  std::vector<std::unique_ptr<std::string>> done;
  std::uint64_t listings = 0;  // filed so far: each one's place in the file's order

  std::size_t dated(int year, int key) const {
    return kDated + static_cast<std::size_t>(year - firstYear) * kKeys + static_cast<std::size_t>(key);
  }
  std::array<std::size_t, 5> of(const Day& day) const {
    using reminder::Kind;
    const CalendarDate& date = day.date;
    const reminder::DayKeys keys = reminder::dayKeysOf(date.year, date.month, date.day, day.weekday);
    const auto at = [&keys](Kind kind) {
      return firstOf(kind) + static_cast<std::size_t>(reminder::dayKeyFor(kind, keys));
    };
    return {kDaily, at(Kind::weekly), at(Kind::monthly), at(Kind::yearly),
            dated(date.year, reminder::dayKeyFor(Kind::dated, keys))};
  }
};

DayIndex::DayIndex(std::vector<Day> days, DayRules rules, ShownTail tail, bool keepDaily)
    : DayIndex(std::move(days), std::move(rules),
               Tail([tail = std::move(tail)](Kind kind, std::string_view shown, std::string_view,
                                             std::string& out) { tail(kind, shown, out); }),
               keepDaily) {}

DayIndex::DayIndex(std::vector<Day> days, DayRules rules, Tail tail, bool keepDaily)
    : days_(std::move(days)),
      rules_(std::move(rules)),
      tail_(std::move(tail)),
      keepDaily_(keepDaily),
      slots_(std::make_unique<Slots>()) {
  slots_->keyComesUp.assign(kFourDigitKeys, 0);
  if (days_.empty()) return;
  slots_->firstYear = days_.front().date.year;
  slots_->lastYear = days_.back().date.year;
  const std::size_t slotCount = slots_->dated(slots_->lastYear + 1, 0);
  slots_->entryOf.assign(slotCount, Slots::kNoEntry);
  for (std::size_t i = 0; i < days_.size(); ++i) {
    for (const std::size_t slot : slots_->of(days_[i])) {
      if (slots_->entryOf[slot] != Slots::kNoEntry) continue;
      slots_->entryOf[slot] = static_cast<std::uint32_t>(slots_->entries.size());
      slots_->entries.emplace_back().firstDay = i;
    }
  }
  for (std::size_t slot = Slots::kWeekly; slot < slotCount; ++slot) {
    if (slots_->entryOf[slot] != Slots::kNoEntry) slots_->keyComesUp[Slots::keyOf(slot)] = 1;
  }
}

DayIndex::~DayIndex() = default;
DayIndex::DayIndex(DayIndex&&) noexcept = default;
DayIndex& DayIndex::operator=(DayIndex&&) noexcept = default;

std::size_t DayIndex::slotOf(std::string_view record) const {
  if (days_.empty()) return Slots::kNoDay;
  using reminder::Kind;
  const reminder::Record fields = reminder::parseRecord(record);
  std::size_t slot = 0;
  if (fields.kind == Kind::daily) {
    if (!keepDaily_) return Slots::kNoDay;
    slot = Slots::kDaily;
  } else {
    if (fields.key < 0 || fields.key > kLargestKey || !isWhole(fields.key)) return Slots::kNoDay;
    const auto key = static_cast<std::size_t>(fields.key);
    if (fields.kind == Kind::dated) {
      if (fields.year < slots_->firstYear || fields.year > slots_->lastYear || !isWhole(fields.year)) {
        return Slots::kNoDay;
      }
      slot = slots_->dated(static_cast<int>(fields.year), static_cast<int>(key));
    } else {
      if (key > Slots::largestKeyOf(fields.kind)) return Slots::kNoDay;
      slot = Slots::firstOf(fields.kind) + key;
    }
  }
  return slots_->entryOf[slot] != Slots::kNoEntry ? slot : Slots::kNoDay;
}

DayIndex::Place DayIndex::placeOf(std::string_view firstCharacters) const {
  using reminder::detail::fourDigits;
  using reminder::detail::fourDigitValue;
  if (firstCharacters.size() >= 4 && fourDigits(firstCharacters.data()) &&
      slots_->keyComesUp[static_cast<std::size_t>(fourDigitValue(firstCharacters.data()))] == 0 &&
      reminder::kindField(firstCharacters) != reminder::kDaily) {
    return Place(Place::kNowhere);
  }
  const std::size_t slot = slotOf(firstCharacters);
  return Place(slot == Slots::kNoDay ? Place::kNowhere : slots_->entryOf[slot]);
}

// Records are kept in batches of this many, so that memory holds a batch of their texts, not
// the file's.
constexpr std::size_t kBatch = std::size_t{1} << 16;

void DayIndex::add(std::string_view record, std::string_view restOfLine, Place place) {
  if (!place.held()) return;
  slots_->keptText.append(record);
  const std::size_t recordEnd = slots_->keptText.size();
  // A line that is its one record is not kept twice.
  if (restOfLine.size() > record.size()) slots_->keptText.append(restOfLine);
  slots_->kept.push_back(Slots::KeptRecord{place.entry_, recordEnd, slots_->keptText.size(),
                                           slots_->entries[place.entry_].firstDay});
  if (slots_->kept.size() >= kBatch) answerKept();
}

// Asks the rules about every kept record and files what they list under the records' slots,
// in the order of the records. The tails of a batch lie in one text that stays for the agenda;
// the kept texts' room goes to the next batch.
void DayIndex::answerKept() {
  if (slots_->kept.empty()) return;
  std::string tails;
  std::vector<std::size_t> tailEnds;
  std::vector<std::int16_t> tailMinutes;
  std::vector<std::size_t> counts;
  counts.reserve(slots_->kept.size());
  std::size_t start = 0;
  for (const Slots::KeptRecord& record : slots_->kept) {
    const std::string_view kept = slots_->keptText;
    const std::string_view text = kept.substr(start, record.recordEnd - start);
    // The record's whole line from the record on, when it was more than the record.
    const std::string_view line =
        record.end == record.recordEnd ? text : kept.substr(record.recordEnd, record.end - record.recordEnd);
    start = record.end;
    std::size_t count = 0;
    for (const Listing& listing : rules_(text, days_[record.day])) {
      tail_(listing.kind, listing.shown, reminder::shownTextView(line), tails);
      tailEnds.push_back(tails.size());
      tailMinutes.push_back(minutesOf(listing.shown));
      ++count;
    }
    counts.push_back(count);
  }
  const std::string& kept = *slots_->done.emplace_back(std::make_unique<std::string>(std::move(tails)));
  std::size_t at = 0;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    Slots::Entry& entry = slots_->entries[slots_->kept[i].entry];
    for (std::size_t n = 0; n < counts[i]; ++n, ++at) {
      const std::size_t from = at == 0 ? 0 : tailEnds[at - 1];
      entry.places.push_back(slots_->listings++);
      entry.tails.push_back(std::string_view(kept).substr(from, tailEnds[at] - from));
      entry.minutes.push_back(tailMinutes[at]);
    }
  }
  slots_->keptText.clear();
  slots_->kept.clear();
}

void DayIndex::settle() { answerKept(); }

void DayIndex::takeAfter(std::vector<DayIndex>& later) {
  settle();
  for (DayIndex& part : later) part.settle();
  // The parts index the same days, so their entries stand in the same order as these.
  for (std::size_t entry = 0; entry < slots_->entries.size(); ++entry) {
    Slots::Entry& mine = slots_->entries[entry];
    std::size_t total = mine.places.size();
    for (const DayIndex& part : later) total += part.slots_->entries[entry].places.size();
    if (total == mine.places.size()) continue;
    mine.places.reserve(total);
    mine.tails.reserve(total);
    mine.minutes.reserve(total);
    std::uint64_t before = slots_->listings;
    for (const DayIndex& part : later) {
      const Slots::Entry& theirs = part.slots_->entries[entry];
      for (const std::uint64_t place : theirs.places) mine.places.push_back(before + place);
      mine.tails.insert(mine.tails.end(), theirs.tails.begin(), theirs.tails.end());
      mine.minutes.insert(mine.minutes.end(), theirs.minutes.begin(), theirs.minutes.end());
      before += part.slots_->listings;
    }
  }
  for (DayIndex& part : later) {
    slots_->listings += part.slots_->listings;
    // The tails lie in the texts of the batches that made them: they now belong here.
    for (std::unique_ptr<std::string>& tails : part.slots_->done) slots_->done.push_back(std::move(tails));
    part.slots_->done.clear();
  }
}

// A run of listings in file order: where each stands in the file, and its tail.
struct DayIndex::Lists::Runs {
  struct Run {
    std::vector<std::uint64_t> places;
    std::vector<std::string_view> tails;
    std::vector<std::int16_t> minutes;
  };
  std::vector<Day> days;
  const Slots* slots = nullptr;
  std::array<Run, 7> everyWeek;
  std::vector<Run> others;
};

DayIndex::Lists::Lists(std::unique_ptr<Runs> runs) : runs_(std::move(runs)) {}
DayIndex::Lists::~Lists() = default;
DayIndex::Lists::Lists(Lists&&) noexcept = default;
DayIndex::Lists& DayIndex::Lists::operator=(Lists&&) noexcept = default;
std::size_t DayIndex::Lists::dayCount() const { return runs_->days.size(); }

DayIndex::Lists DayIndex::lists() {
  using Run = Lists::Runs::Run;
  settle();
  auto runs = std::make_unique<Lists::Runs>();
  runs->days = days_;
  runs->slots = slots_.get();
  if (days_.empty()) return Lists(std::move(runs));
  const auto runOf = [](const Slots::Entry& entry) {
    Run run;
    run.places = entry.places;
    run.tails = entry.tails;
    run.minutes = entry.minutes;
    return run;
  };
  // Two runs as one, in file order.
  const auto merged = [](const Run& one, const Run& other) {
    Run run;
    run.places.reserve(one.places.size() + other.places.size());
    run.tails.reserve(run.places.capacity());
    run.minutes.reserve(run.places.capacity());
    std::size_t i = 0, j = 0;
    while (i < one.places.size() || j < other.places.size()) {
      const bool fromOne = j == other.places.size() || (i < one.places.size() && one.places[i] < other.places[j]);
      const Run& from = fromOne ? one : other;
      std::size_t& at = fromOne ? i : j;
      run.places.push_back(from.places[at]);
      run.tails.push_back(from.tails[at]);
      run.minutes.push_back(from.minutes[at]);
      ++at;
    }
    return run;
  };
  // The daily and weekly lines are most of a long agenda, the same on every day of a weekday:
  // they are merged once for each weekday, not once a day.
  const auto runAt = [&](std::size_t slot) {
    const Slots::Entry* entry = slots_->entryAt(slot);
    return entry == nullptr ? Run{} : runOf(*entry);
  };
  const Run daily = runAt(Slots::kDaily);
  for (std::size_t weekday = 0; weekday < 7; ++weekday) {
    runs->everyWeek[weekday] = merged(daily, runAt(Slots::kWeekly + weekday));
  }
  // The other runs by their slots' entries.
  runs->others.resize(slots_->entries.size());
  for (std::size_t slot = Slots::kMonthly; slot < slots_->entryOf.size(); ++slot) {
    const Slots::Entry* entry = slots_->entryAt(slot);
    if (entry != nullptr && !entry->places.empty()) runs->others[slots_->entryOf[slot]] = runOf(*entry);
  }

  return Lists(std::move(runs));
}

void DayIndex::forEachDay(const VisitDay& visit) {
  const Lists all = lists();
  all.forEachDay(0, all.dayCount(), visit);
}

void DayIndex::Lists::forEachDay(std::size_t from, std::size_t to, const VisitDay& visit) const {
  using Run = Runs::Run;
  const Slots& table = *runs_->slots;
  const std::array<Run, 7>& everyWeek = runs_->everyWeek;
  const std::vector<Run>& others = runs_->others;
  // A run's next listing.
  struct Cursor {
    const std::uint64_t* place;
    const std::uint64_t* end;
    const std::string_view* tail;
    const std::int16_t* minutes;
  };
  std::vector<std::string_view> tails;
  std::vector<std::int16_t> minutes;
  std::vector<std::size_t> order;
  std::vector<std::string_view> ordered;
  for (std::size_t number = from; number < to; ++number) {
    const Day& day = runs_->days[number];
    tails.clear();
    minutes.clear();
    std::array<Cursor, 4> cursors{};
    std::size_t active = 0;
    const auto open = [&](const Run& run) {
      if (run.places.empty()) return;
      cursors[active++] =
          Cursor{run.places.data(), run.places.data() + run.places.size(), run.tails.data(), run.minutes.data()};
    };
    const std::array<std::size_t, 5> slots = table.of(day);
    open(everyWeek[static_cast<std::size_t>(day.weekday)]);
    // Every slot of a day of the range has its entry.
    for (std::size_t i = 2; i < slots.size(); ++i) open(others[table.entryOf[slots[i]]]);
    // Each run holds its listings in file order; taking the earliest of the runs' next ones
    // each time keeps the day in file order. The last run left goes in as a whole.
    while (active > 1) {
      std::size_t earliest = 0;
      for (std::size_t i = 1; i < active; ++i) {
        if (*cursors[i].place < *cursors[earliest].place) earliest = i;
      }
      Cursor& cursor = cursors[earliest];
      tails.push_back(*cursor.tail++);
      minutes.push_back(*cursor.minutes++);
      if (++cursor.place == cursor.end) cursor = cursors[--active];
    }
    if (active == 1) {
      const auto left = cursors[0].end - cursors[0].place;
      tails.insert(tails.end(), cursors[0].tail, cursors[0].tail + left);
      minutes.insert(minutes.end(), cursors[0].minutes, cursors[0].minutes + left);
    }
    // The untimed listings stay first, in file order; the timed ones follow by their time,
    // those of the same minute in file order.
    if (std::any_of(minutes.begin(), minutes.end(), [](std::int16_t m) { return m != kUntimed; })) {
      order.resize(tails.size());
      for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
      std::stable_sort(order.begin(), order.end(),
                       [&](std::size_t a, std::size_t b) { return minutes[a] < minutes[b]; });
      ordered.clear();
      for (const std::size_t i : order) ordered.push_back(tails[i]);
      visit(day, ordered);
      continue;
    }
    visit(day, tails);
  }
}

}  // namespace pel::agenda
