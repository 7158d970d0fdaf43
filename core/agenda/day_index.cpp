#include <array>
#include <cstdint>
#include <exception>
#include <string>
#include <thread>

#include "core/agenda/day_index.h"
#include "core/agenda/worker_threads.h"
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

  // The listings held under one slot, in file order: where each stands in the file and its
  // tail, which lies in the batch that made it.
  struct Entry {
    std::size_t firstDay = kNoDay;  // the first day of the range this slot comes up on
    std::vector<std::uint64_t> places;
    std::vector<std::string_view> tails;

    std::string_view tail(std::size_t i) const { return tails[i]; }
  };

  int firstYear = 0;
  int lastYear = -1;
  std::vector<Entry> entries;
  // Whether each slot comes up at all, apart from the entries: every record of the file looks
  // here, and this small table stays in the cache where the entries would not.
  std::vector<unsigned char> comesUp;

  // Records add() took, in batches the rules are asked about on a few threads while the
  // file is read on: `filling` takes the records, `asked` is the batch before it, whose
  // answers are filed once they are in; `done` keeps the batches whose tails the entries show.
  struct KeptRecord {
    std::size_t slot;
    std::size_t recordEnd;  // the record, then the rest of its line up to `end`
    std::size_t end;
    std::size_t day;
  };
  struct Batch;
  std::unique_ptr<Batch> filling;
  std::unique_ptr<Batch> asked;
  std::vector<std::unique_ptr<Batch>> done;
  std::uint64_t listings = 0;  // filed so far: each one's place in the file's order
  std::string spareText;
  std::vector<KeptRecord> spareKept;
  // The record add() looked at last in wants(), and its slot, so that it is not judged twice.
  const char* judged = nullptr;
  std::size_t judgedSlot = kNoDay;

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

// One batch of kept records: their texts one after another, each one's slot, end and day to
// ask the rules about; then, per thread's share, the tails the rules gave and how many each
// record gave. The texts go once the answers are in; the tails stay for the agenda.
struct DayIndex::Slots::Batch {
  using Kept = KeptRecord;
  struct Share {
    std::string tails;
    std::vector<std::size_t> tailEnds;
    std::vector<std::size_t> counts;
    std::exception_ptr failure;
  };
  std::string text;
  std::vector<Kept> kept;
  std::vector<Share> shares;
  std::jthread answering;
  std::exception_ptr failure;

  std::string_view record(std::size_t i) const {
    const std::size_t start = i == 0 ? 0 : kept[i - 1].end;
    return std::string_view(text).substr(start, kept[i].recordEnd - start);
  }
  // The record's whole line from the record on.
  std::string_view line(std::size_t i) const {
    if (kept[i].end == kept[i].recordEnd) return record(i);
    return std::string_view(text).substr(kept[i].recordEnd, kept[i].end - kept[i].recordEnd);
  }
};

DayIndex::DayIndex(std::vector<Day> days, DayRules rules, ShownTail tail, bool keepDaily, std::size_t askers)
    : DayIndex(
          std::move(days), std::move(rules),
          Tail([tail = std::move(tail)](Kind kind, std::string_view shown, std::string_view, std::string& out) {
            tail(kind, shown, out);
          }),
          keepDaily, askers) {}

DayIndex::DayIndex(std::vector<Day> days, DayRules rules, Tail tail, bool keepDaily, std::size_t askers)
    : days_(std::move(days)),
      rules_(std::move(rules)),
      tail_(std::move(tail)),
      keepDaily_(keepDaily),
      askers_(askers == 0 ? agendaWorkerThreads() : askers),
      slots_(std::make_unique<Slots>()) {
  slots_->filling = std::make_unique<Slots::Batch>();
  if (days_.empty()) return;
  slots_->firstYear = days_.front().date.year;
  slots_->lastYear = days_.back().date.year;
  const std::size_t slotCount = slots_->dated(slots_->lastYear + 1, 0);
  slots_->entries.resize(slotCount);
  slots_->comesUp.resize(slotCount);
  for (std::size_t i = days_.size(); i-- > 0;) {
    for (const std::size_t slot : slots_->of(days_[i])) {
      slots_->entries[slot].firstDay = i;
      slots_->comesUp[slot] = 1;
    }
  }
}

DayIndex::~DayIndex() {
  // A batch still being answered files into the slots: it finishes before they go.
  if (slots_ && slots_->asked && slots_->asked->answering.joinable()) slots_->asked->answering.join();
}
DayIndex::DayIndex(DayIndex&&) noexcept = default;
DayIndex& DayIndex::operator=(DayIndex&&) noexcept = default;

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool fourDigits(const char* at) { return isDigit(at[0]) && isDigit(at[1]) && isDigit(at[2]) && isDigit(at[3]); }
int fourDigitValue(const char* at) {
  return (at[0] - '0') * 1000 + (at[1] - '0') * 100 + (at[2] - '0') * 10 + (at[3] - '0');
}
// A kind field's four characters as one number, to tell the kind codes apart at once.
constexpr std::uint32_t codeOf(std::string_view code) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])) << 24;
}

}  // namespace

std::size_t DayIndex::slotOf(std::string_view record) const {
  if (days_.empty()) return Slots::kNoDay;
  // Nearly every record of a file is four digits, a separator and a kind code or a year of
  // four digits: those are judged here at once, with the same outcome as the general way
  // below, which takes every other shape.
  if (record.size() >= 9 && fourDigits(record.data())) {
    const auto key = static_cast<std::size_t>(fourDigitValue(record.data()));
    const char* kindAt = record.data() + 5;
    const std::uint32_t code = codeOf(std::string_view(kindAt, 4));
    std::size_t slot = Slots::kNoDay;
    bool judged = true;
    if (code == codeOf(reminder::kDaily)) {
      if (keepDaily_) slot = Slots::kDaily;
    } else if (key > static_cast<std::size_t>(kLargestKey)) {
      // due on no day
    } else if (code == codeOf(reminder::kWeekly)) {
      if (key <= 6) slot = Slots::kWeekly + key;
    } else if (code == codeOf(reminder::kMonthly)) {
      slot = Slots::kMonthly + key;
    } else if (code == codeOf(reminder::kYearly)) {
      slot = Slots::kYearly + key;
    } else if (fourDigits(kindAt)) {
      const int year = fourDigitValue(kindAt);
      if (year >= slots_->firstYear && year <= slots_->lastYear) slot = slots_->dated(year, static_cast<int>(key));
    } else {
      judged = false;
    }
    if (judged) return slot != Slots::kNoDay && slots_->comesUp[slot] != 0 ? slot : Slots::kNoDay;
  }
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
  return slots_->comesUp[slot] != 0 ? slot : Slots::kNoDay;
}

bool DayIndex::wants(std::string_view firstCharacters) const {
  const std::size_t slot = slotOf(firstCharacters);
  slots_->judged = firstCharacters.data();
  slots_->judgedSlot = slot;
  return slot != Slots::kNoDay;
}

// Records are kept in batches of this many, so that memory holds a batch or two of their
// texts, not the file's.
constexpr std::size_t kBatch = std::size_t{1} << 16;
// A batch smaller than this is answered on the reading thread alone.
constexpr std::size_t kSharedBatch = 4096;

void DayIndex::add(std::string_view record, std::string_view restOfLine) {
  // wants() judged this record's first characters just before, as the scan does.
  const std::size_t slot = slots_->judged == record.data() && record.size() > 0 ? slots_->judgedSlot : slotOf(record);
  slots_->judged = nullptr;
  if (slot == Slots::kNoDay) return;
  Slots::Batch& batch = *slots_->filling;
  batch.text.append(record);
  const std::size_t recordEnd = batch.text.size();
  // A line that is its one record is not kept twice.
  if (restOfLine.size() > record.size()) batch.text.append(restOfLine);
  batch.kept.push_back(Slots::Batch::Kept{slot, recordEnd, batch.text.size(), slots_->entries[slot].firstDay});
  if (batch.kept.size() >= kBatch) askAbout(false);
}

namespace {

// Asks `rules` about every record of `batch`, `threads` sharing them, and files what they
// list under the records' slots in the order of the records. Runs off the reading thread but
// for the last batch; the batches are answered one after another.
void answer(DayIndex::Slots& slots, DayIndex::Slots::Batch& batch, const DayRules& rules,
            const DayIndex::Tail& tail, const Day* days, std::size_t threads) {
  using Batch = DayIndex::Slots::Batch;
  batch.shares.resize(threads);
  const auto ask = [&](std::size_t part) {
    Batch::Share& share = batch.shares[part];
    try {
      const std::size_t from = batch.kept.size() * part / threads;
      const std::size_t to = batch.kept.size() * (part + 1) / threads;
      share.counts.reserve(to - from);
      for (std::size_t i = from; i < to; ++i) {
        std::size_t count = 0;
        for (const Listing& listing : rules(batch.record(i), days[batch.kept[i].day])) {
          tail(listing.kind, listing.shown, reminder::shownText(batch.line(i)), share.tails);
          share.tailEnds.push_back(share.tails.size());
          ++count;
        }
        share.counts.push_back(count);
      }
    } catch (...) {
      share.failure = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> askers;
    for (std::size_t part = 1; part < threads; ++part) askers.emplace_back(ask, part);
    ask(0);
  }
  for (const Batch::Share& share : batch.shares) {
    if (share.failure) std::rethrow_exception(share.failure);
  }
  std::size_t record = 0;
  for (const Batch::Share& share : batch.shares) {
    std::size_t at = 0;
    for (const std::size_t count : share.counts) {
      DayIndex::Slots::Entry& entry = slots.entries[batch.kept[record++].slot];
      for (std::size_t i = 0; i < count; ++i, ++at) {
        const std::size_t start = at == 0 ? 0 : share.tailEnds[at - 1];
        entry.places.push_back(slots.listings++);
        entry.tails.push_back(std::string_view(share.tails).substr(start, share.tailEnds[at] - start));
      }
    }
  }
}

}  // namespace

// Sends the filling batch to be answered: on a thread of its own while the file is read on,
// or, for the last batch, here. The batch before it is filed first, so that the listings
// keep the order of the file.
void DayIndex::askAbout(bool last) {
  fileAnswers();
  std::unique_ptr<Slots::Batch> batch = std::move(slots_->filling);
  slots_->filling = std::make_unique<Slots::Batch>();
  // The filed batch's room for texts goes to the next one: fresh memory costs a fault a page.
  slots_->filling->text = std::move(slots_->spareText);
  slots_->filling->kept = std::move(slots_->spareKept);
  slots_->filling->text.clear();
  slots_->filling->kept.clear();
  const std::size_t records = batch->kept.size();
  if (records == 0) return;
  const std::size_t threads = records < kSharedBatch ? 1 : askers_;
  if (last) {
    answer(*slots_, *batch, rules_, tail_, days_.data(), threads);
  } else {
    // What the thread uses lies on the heap, so that the index may move meanwhile.
    batch->answering = std::jthread([slots = slots_.get(), batch = batch.get(), rules = rules_, tail = tail_,
                                     days = days_.data(), threads] {
      try {
        answer(*slots, *batch, rules, tail, days, threads);
      } catch (...) {
        batch->failure = std::current_exception();
      }
    });
  }
  slots_->asked = std::move(batch);
  if (last) fileAnswers();
}

// Waits for the batch sent last to be answered and filed.
void DayIndex::fileAnswers() {
  if (!slots_->asked) return;
  std::unique_ptr<Slots::Batch> batch = std::move(slots_->asked);
  if (batch->answering.joinable()) batch->answering.join();
  if (batch->failure) std::rethrow_exception(batch->failure);
  slots_->spareText = std::move(batch->text);
  slots_->spareKept = std::move(batch->kept);
  slots_->done.push_back(std::move(batch));
}

void DayIndex::settle() { askAbout(true); }

void DayIndex::takeAfter(std::vector<DayIndex>& later) {
  settle();
  for (DayIndex& part : later) part.settle();
  for (std::size_t slot = 0; slot < slots_->entries.size(); ++slot) {
    Slots::Entry& mine = slots_->entries[slot];
    std::size_t total = mine.places.size();
    for (const DayIndex& part : later) total += part.slots_->entries[slot].places.size();
    if (total == mine.places.size()) continue;
    mine.places.reserve(total);
    mine.tails.reserve(total);
    std::uint64_t before = slots_->listings;
    for (const DayIndex& part : later) {
      const Slots::Entry& theirs = part.slots_->entries[slot];
      for (const std::uint64_t place : theirs.places) mine.places.push_back(before + place);
      mine.tails.insert(mine.tails.end(), theirs.tails.begin(), theirs.tails.end());
      before += part.slots_->listings;
    }
  }
  for (DayIndex& part : later) {
    slots_->listings += part.slots_->listings;
    // The tails lie in the batches that made them: they now belong here.
    for (std::unique_ptr<Slots::Batch>& batch : part.slots_->done) slots_->done.push_back(std::move(batch));
    part.slots_->done.clear();
  }
}

// A run of listings in file order: where each stands in the file, and its tail.
struct DayIndex::Lists::Runs {
  struct Run {
    std::vector<std::uint64_t> places;
    std::vector<std::string_view> tails;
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
  for (std::size_t weekday = 0; weekday < 7; ++weekday) {
    runs->everyWeek[weekday] = merged(daily, runOf(slots_->entries[Slots::kWeekly + weekday]));
  }
  runs->others.resize(slots_->entries.size());
  for (std::size_t slot = Slots::kMonthly; slot < slots_->entries.size(); ++slot) {
    if (!slots_->entries[slot].places.empty()) runs->others[slot] = runOf(slots_->entries[slot]);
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
  };
  std::vector<std::string_view> tails;
  for (std::size_t number = from; number < to; ++number) {
    const Day& day = runs_->days[number];
    tails.clear();
    std::array<Cursor, 4> cursors{};
    std::size_t active = 0;
    const auto open = [&](const Run& run) {
      if (run.places.empty()) return;
      cursors[active++] = Cursor{run.places.data(), run.places.data() + run.places.size(), run.tails.data()};
    };
    const std::array<std::size_t, 5> slots = table.of(day);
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
