#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "core/agenda/agenda.h"
#include "core/reminders/reminder_line.h"

namespace pel::agenda {
namespace {

// Where a record can be due. Every rule but the daily one compares the date key with a number
// of the day (100 x month + day, the day, the weekday), and a kind field holding a kind code
// names the one rule it can meet; a dated record can meet only its own date. So each record is
// held under the one slot of the days it can be due on, and a day looks at its few slots only.
// The program's rules still judge every record a slot offers: the slots only narrow the search.
enum class Slot : std::uint64_t { daily, weekly, monthly, yearly, dated };

constexpr std::uint64_t slotKey(Slot slot, std::int64_t number) {
  return (static_cast<std::uint64_t>(slot) << 32) | static_cast<std::uint32_t>(number);
}

// yyyymmdd, which orders dates as numbers do.
std::int64_t packed(const CalendarDate& date) { return 10000LL * date.year + 100LL * date.month + date.day; }

// The largest date key any day's number can be: 12 31.
constexpr double kLargestKey = 1231;

}  // namespace

struct DayIndex::Slots {
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> records;
  std::int64_t firstDay = 0;
  std::int64_t lastDay = -1;
};

DayIndex::DayIndex(std::vector<Day> days, bool keepDaily)
    : days_(std::move(days)), keepDaily_(keepDaily), slots_(std::make_unique<Slots>()) {
  if (!days_.empty()) {
    slots_->firstDay = packed(days_.front().date);
    slots_->lastDay = packed(days_.back().date);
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
    if (key < 0 || key > kLargestKey || key != std::floor(key)) return;
    const auto whole = static_cast<std::int64_t>(key);
    if (kind == reminder::kWeekly) {
      slot = slotKey(Slot::weekly, whole);
    } else if (kind == reminder::kMonthly) {
      slot = slotKey(Slot::monthly, whole);
    } else if (kind == reminder::kYearly) {
      slot = slotKey(Slot::yearly, whole);
    } else {
      const double year = reminder::kindValue(record);
      if (year < kFirstCalendarYear || year > 9999 || year != std::floor(year)) return;
      const std::int64_t date = 10000LL * static_cast<std::int64_t>(year) + whole;
      if (date < slots_->firstDay || date > slots_->lastDay) return;
      slot = slotKey(Slot::dated, date);
    }
  }
  slots_->records[slot].push_back(static_cast<std::uint32_t>(records_.size()));
  records_.emplace_back(record);
}

void DayIndex::forEachDue(const DayRules& rules, const std::function<void(const Day&, const Listing&)>& visit) const {
  const auto& held = slots_->records;
  std::vector<std::uint32_t> due;
  for (const Day& day : days_) {
    const CalendarDate& date = day.date;
    due.clear();
    for (const std::uint64_t slot :
         {slotKey(Slot::daily, 0), slotKey(Slot::dated, packed(date)), slotKey(Slot::monthly, date.day),
          slotKey(Slot::yearly, 100 * date.month + date.day), slotKey(Slot::weekly, day.weekday)}) {
      const auto found = held.find(slot);
      if (found == held.end()) continue;
      // Each slot lists its records in file order; merging keeps the day in file order.
      const auto middle = due.insert(due.end(), found->second.begin(), found->second.end());
      std::inplace_merge(due.begin(), middle, due.end());
    }
    for (const std::uint32_t index : due) {
      for (const Listing& listing : rules(records_[index], day)) visit(day, listing);
    }
  }
}

}  // namespace pel::agenda
