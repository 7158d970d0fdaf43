#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "core/agenda/agenda.h"
#include "core/reminders/reminder_line.h"

namespace pel::agenda {
namespace {

// The days a record can be due on. Every rule but the daily one compares the date key with a
// number of the day (100 x month + day, the day, the weekday), and a kind field holding a kind
// code names the one rule it can meet; a dated record can meet only its own date. So each
// record belongs to one slot, and each day has five slots.
enum class Slot : std::uint64_t { daily, weekly, monthly, yearly, dated };

constexpr std::uint64_t slotKey(Slot slot, std::int64_t number) {
  return (static_cast<std::uint64_t>(slot) << 32) | static_cast<std::uint32_t>(number);
}

// yyyymmdd, which orders dates as numbers do.
std::int64_t packed(const CalendarDate& date) { return 10000LL * date.year + 100LL * date.month + date.day; }

std::array<std::uint64_t, 5> slotsOf(const Day& day) {
  const CalendarDate& date = day.date;
  return {slotKey(Slot::daily, 0), slotKey(Slot::dated, packed(date)), slotKey(Slot::monthly, date.day),
          slotKey(Slot::yearly, 100 * date.month + date.day), slotKey(Slot::weekly, day.weekday)};
}

// The largest date key any day's number can be: 12 31.
constexpr double kLargestKey = 1231;
constexpr double kLargestYear = 9999;

bool isWhole(double value) { return value == std::floor(value); }

}  // namespace

struct DayIndex::Slots {
  struct Entry {
    std::size_t firstDay = 0;              // the first day of the range this slot comes up on
    std::vector<std::uint32_t> records;  // held records, in file order
  };
  // Only the slots that come up on some day of the range.
  std::unordered_map<std::uint64_t, Entry> entries;
};

DayIndex::DayIndex(std::vector<Day> days, DayRules rules, bool keepDaily)
    : days_(std::move(days)), rules_(std::move(rules)), keepDaily_(keepDaily), slots_(std::make_unique<Slots>()) {
  for (std::size_t i = 0; i < days_.size(); ++i) {
    for (const std::uint64_t slot : slotsOf(days_[i])) slots_->entries.try_emplace(slot, Slots::Entry{i, {}});
  }
}

DayIndex::~DayIndex() = default;
DayIndex::DayIndex(DayIndex&&) noexcept = default;
DayIndex& DayIndex::operator=(DayIndex&&) noexcept = default;

void DayIndex::add(std::string_view record) {
  const std::string_view kind = reminder::kindField(record);
  std::uint64_t slot = 0;
  if (kind == reminder::kDaily) {
    if (!keepDaily_) return;
    slot = slotKey(Slot::daily, 0);
  } else {
    const double key = reminder::keyValue(record);
    if (key < 0 || key > kLargestKey || !isWhole(key)) return;
    const auto whole = static_cast<std::int64_t>(key);
    if (kind == reminder::kWeekly) {
      slot = slotKey(Slot::weekly, whole);
    } else if (kind == reminder::kMonthly) {
      slot = slotKey(Slot::monthly, whole);
    } else if (kind == reminder::kYearly) {
      slot = slotKey(Slot::yearly, whole);
    } else {
      const double year = reminder::kindValue(record);
      if (year < kFirstCalendarYear || year > kLargestYear || !isWhole(year)) return;
      slot = slotKey(Slot::dated, 10000LL * static_cast<std::int64_t>(year) + whole);
    }
  }
  const auto found = slots_->entries.find(slot);
  if (found == slots_->entries.end()) return;
  const std::vector<Listing> listings = rules_(record, days_[found->second.firstDay]);
  for (const Listing& listing : listings) {
    found->second.records.push_back(static_cast<std::uint32_t>(held_.size()));
    texts_ += listing.shown;
    held_.push_back(Held{listing.kind, texts_.size()});
  }
}

void DayIndex::forEachDue(const Visit& visit) const {
  std::vector<std::uint32_t> due;
  for (const Day& day : days_) {
    due.clear();
    for (const std::uint64_t slot : slotsOf(day)) {
      const auto found = slots_->entries.find(slot);
      if (found == slots_->entries.end() || found->second.records.empty()) continue;
      // Each slot lists its records in file order; merging keeps the day in file order.
      const std::vector<std::uint32_t>& records = found->second.records;
      const auto middle = due.insert(due.end(), records.begin(), records.end());
      std::inplace_merge(due.begin(), middle, due.end());
    }
    for (const std::uint32_t index : due) {
      const std::size_t start = index == 0 ? 0 : held_[index - 1].textEnd;
      visit(day, held_[index].kind, std::string_view(texts_).substr(start, held_[index].textEnd - start));
    }
  }
}

}  // namespace pel::agenda
