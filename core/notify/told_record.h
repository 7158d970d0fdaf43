#pragma once

#include <compare>
#include <optional>
#include <set>
#include <string>
#include <vector>

// What a program's notification passes have told, and when each reminder is due to be told.
// Moments are local wall-clock minutes: days from 1 January 1970 times 1440 plus the minute of
// the day, as the clock on the wall shows them. So a daylight saving change needs no rule of its
// own: a 02:30 that does not exist is simply passed (and told at the first pass after it), and a
// 02:30 that comes twice is the same occurrence both times.
namespace pel::notify {

inline constexpr int kMinutesPerDay = 1440;
using WallMinute = long long;

constexpr WallMinute wallMinute(long long day, int minute) { return day * kMinutesPerDay + minute; }
constexpr long long dayOf(WallMinute moment) {
  return moment >= 0 ? moment / kMinutesPerDay : -((-moment + kMinutesPerDay - 1) / kMinutesPerDay);
}
constexpr int minuteOf(WallMinute moment) {
  return static_cast<int>(moment - dayOf(moment) * kMinutesPerDay);
}

// When the passes tell: a timed reminder `before` minutes ahead of its time (0 to 1440), an
// untimed one at the first pass of its day at or after `morning` (none when it is off).
struct Settings {
  static constexpr int kMostBefore = 1440;
  int before = 10;
  std::optional<int> morning = 8 * 60;
};

// One occurrence of a reminder: its line (exact bytes), which of identical lines it is (1 for
// the first in the file), its day and its time (kUntimed for none).
struct OccurrenceKey {
  static constexpr int kUntimed = -1;
  std::string line;
  int copy = 1;
  long long day = 0;
  int time = kUntimed;
  auto operator<=>(const OccurrenceKey&) const = default;
};

// An occurrence as a pass tells it: its key, the end its text gives, and the text itself.
struct Occurrence {
  OccurrenceKey key;
  std::optional<int> end;
  std::string text;
};

// What the passes told, as kept beside the reminder file. `usable` is false for a record that
// is missing or damaged: then nothing of it is trusted.
struct ToldRecord {
  bool usable = false;
  WallMinute latestPass = 0;  // the latest moment a pass ran at
  // Nothing due before this moment is told: what the record held of it was lost, and it may
  // have been told already.
  WallMinute floor = 0;
  std::set<OccurrenceKey> told;
};

// The moment `key` is due to be told; none for an untimed one when the morning is off.
std::optional<WallMinute> dueMinute(const OccurrenceKey& key, const Settings& settings);

// Whether a pass at `now` may trust what `record` says was told: a record that was read whole
// and whose latest pass is not more than a day ahead of `now` (a clock set far back).
bool trusted(const ToldRecord& record, WallMinute now);

// An occurrence a pass tells: late when its moment has passed (the pass comes after a gap).
struct Due {
  const Occurrence* occurrence = nullptr;
  WallMinute due = 0;
  bool late = false;
};

// What a pass at `now` tells of `occurrences` (those of the pass's day and the next): every one
// whose moment has come, whose day is not before the pass's own, and that the record does not
// hold, from the record's floor on. Where the record cannot be trusted, only those whose moment
// lies within the last `before` minutes (and this one), so that a lost record never floods; the
// record written then keeps that bound as its floor. In the order they fell due.
std::vector<Due> dueAt(const std::vector<Occurrence>& occurrences, const ToldRecord& record, WallMinute now,
                       const Settings& settings);

// The record after a pass at `now` told `told`: what is kept of it covers the days a later pass
// may still tell (from the day before its latest pass on).
ToldRecord recordAfter(const ToldRecord& record, WallMinute now, const Settings& settings,
                       const std::vector<OccurrenceKey>& told);

// The record as lines of text, and read back; lines that are not all a record writes make it
// unusable.
std::vector<std::string> recordLines(const ToldRecord& record);
ToldRecord readRecordLines(const std::vector<std::string>& lines);

}  // namespace pel::notify
