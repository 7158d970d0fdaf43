/*
 * Decides which occurrences a pass has to tell and keeps the memory of those already told. A pass
 * reads the lines back into a record, asks what is due against it, then builds the following
 * record from the old one and the keys just told, and turns that into lines again. Both the choice
 * and the new record depend on the same test of trust, and must use the same lower bound when it
 * fails. The writer and the reader share one line format and have to change together.
 */
#include "core/notify/told_record.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>

#include "core/calendar/calendar.h"
#include "core/reminders/reminder_time.h"
#include "core/text/text.h"

namespace pel::notify {
namespace {

// Compared exactly on reading, so a changed text makes the records already on disk unusable.
constexpr std::string_view kHeader = "pelmark notification record 1";
// The trailing blank here and in kTold separates the first word when writing; the reader compares
// the bare words "pass" and "told".
constexpr std::string_view kPass = "pass ";
constexpr std::string_view kTold = "told ";
constexpr std::string_view kNoTime = "--:--";

std::string isoOfDay(long long day) {
  const CivilDate date = civilFromDays(day);
  char text[16];
  const int length = std::snprintf(text, sizeof text, "%04lld-%02d-%02d", static_cast<long long>(date.year),
                                   static_cast<int>(date.month), static_cast<int>(date.day));
  return std::string(text, static_cast<std::size_t>(length));
}

std::optional<int> digits(std::string_view text) {
  int value = 0;
  // Nine digits at most, so the largest value, 999999999, still fits an int.
  if (text.empty() || text.size() > 9) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.front() == '-' || text.front() == '+')
    return std::nullopt;
  return value;
}

// "2027-01-05" as a day from 1 January 1970.
std::optional<long long> dayOfIso(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = digits(text.substr(0, 4));
  const auto month = digits(text.substr(5, 2));
  const auto day = digits(text.substr(8, 2));
  // The month is checked before its length is asked for, and the length depends on the year:
  // 2027-02-29 is refused, 2028-02-29 is accepted.
  if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 ||
      *day > gregorianMonthLength(*year, *month))
    return std::nullopt;
  return daysFromCivil({*year, *month, *day});
}

std::optional<int> minuteOfClock(std::string_view text) { return reminder::clockMinutes(text); }

std::string momentText(WallMinute moment) {
  return isoOfDay(dayOf(moment)) + " " + reminder::clockText(minuteOf(moment));
}

std::optional<WallMinute> momentOf(std::string_view day, std::string_view clock) {
  const auto date = dayOfIso(day);
  const auto minute = reminder::clockMinutes(clock);
  if (!date || !minute) return std::nullopt;
  return wallMinute(*date, *minute);
}

// In hex a line becomes one word whatever blanks or odd bytes it holds, so splitting at blanks
// cannot break it: "A b" is written as 412062.
std::string hexOf(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    // Where char is signed, a byte above 0x7F would otherwise be negative and index outside kHex.
    const auto byte = static_cast<unsigned char>(c);
    text += kHex[byte >> 4];
    text += kHex[byte & 0xF];
  }
  return text;
}

std::optional<std::string> bytesOfHex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  const auto nibble = [](char c) -> int {
    if (text::isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = nibble(text[i]);
    const int low = nibble(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high << 4 | low);
  }
  return bytes;
}

// The words of a record line, split at single blanks.
std::vector<std::string_view> wordsOf(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  // `<=` lets a blank at the end yield a last empty word, and two blanks in a row yield an empty
  // one between them, so stray blanks show up in the readers' word counts.
  while (start <= line.size()) {
    const std::size_t blank = line.find(' ', start);
    const std::size_t end = blank == std::string_view::npos ? line.size() : blank;
    words.push_back(line.substr(start, end - start));
    if (blank == std::string_view::npos) break;
    start = blank + 1;
  }
  return words;
}

}  // namespace

std::optional<WallMinute> dueMinute(const OccurrenceKey& key, const Settings& settings) {
  if (key.time == OccurrenceKey::kUntimed) {
    if (!settings.morning) return std::nullopt;
    return wallMinute(key.day, *settings.morning);
  }
  // The result may lie on the day before: with `before` at 10, a reminder at 00:05 is due at 23:55
  // the previous evening. That is why a pass also looks at tomorrow's occurrences.
  return wallMinute(key.day, key.time) - settings.before;
}

bool trusted(const ToldRecord& record, WallMinute now) {
  // Calendar days are compared, not spans of 24 hours. A latest pass in the past gives zero or
  // less and so passes, however old it is.
  return record.usable && dayOf(record.latestPass) - dayOf(now) <= 1;
}

std::vector<Due> dueAt(const std::vector<Occurrence>& occurrences, const ToldRecord& record, WallMinute now,
                       const Settings& settings) {
  const bool trust = trusted(record, now);
  const long long today = dayOf(now);
  std::vector<Due> due;
  for (const Occurrence& occurrence : occurrences) {
    const std::optional<WallMinute> moment = dueMinute(occurrence.key, settings);
    if (!moment || *moment > now || occurrence.key.day < today) continue;
    // With no trust, a pass at 10:00 with `before` at 10 starts from 09:50: the 10:00 reminder is
    // told, one due at 09:49 is left out.
    if (*moment < (trust ? record.floor : now - settings.before)) continue;
    // Asked even when the record is not trusted: a record read whole but too far ahead still keeps
    // its keys from being told twice.
    if (record.told.contains(occurrence.key)) continue;
    const bool late = occurrence.key.time != OccurrenceKey::kUntimed && *moment < now;
    // Due points into `occurrences`, so the caller must keep that vector alive and unchanged while
    // it uses the result.
    due.push_back(Due{&occurrence, *moment, late});
  }
  // Told in the order they fell due, those of the same moment in file order.
  std::stable_sort(due.begin(), due.end(),
                   [](const Due& one, const Due& other) { return one.due < other.due; });
  return due;
}

ToldRecord recordAfter(const ToldRecord& record, WallMinute now, const Settings& settings,
                       const std::vector<OccurrenceKey>& told) {
  ToldRecord after;
  after.usable = true;
  const bool trust = trusted(record, now);
  // A clock set back a little does not move the latest pass back with it.
  after.latestPass = trust ? std::max(record.latestPass, now) : now;
  after.floor = trust ? record.floor : now - settings.before;
  // A trusted record may be one day ahead of the clock, so a later pass can still ask about the
  // day before its latest pass. Earlier days are skipped by dueAt anyway, and dropping them keeps
  // the record from growing without end.
  const long long oldest = dayOf(after.latestPass) - 1;
  for (const OccurrenceKey& key : record.told) {
    if (key.day >= oldest) after.told.insert(key);
  }
  for (const OccurrenceKey& key : told) {
    if (key.day >= oldest) after.told.insert(key);
  }
  return after;
}

std::vector<std::string> recordLines(const ToldRecord& record) {
  std::vector<std::string> lines;
  lines.reserve(record.told.size() + 2);
  lines.emplace_back(kHeader);
  // For example "pass 2027-01-05 10:00 from 2027-01-05 09:50": six words, as the reader demands.
  lines.push_back(std::string(kPass) + momentText(record.latestPass) + " from " + momentText(record.floor));
  for (const OccurrenceKey& key : record.told) {
    const std::string time =
        key.time == OccurrenceKey::kUntimed ? std::string(kNoTime) : reminder::clockText(key.time);
    lines.push_back(std::string(kTold) + isoOfDay(key.day) + " " + time + " " + std::to_string(key.copy) +
                    " " + hexOf(key.line));
  }
  return lines;
}

ToldRecord readRecordLines(const std::vector<std::string>& lines) {
  ToldRecord record;
  // Stays as constructed, unusable and with nothing told, so one bad line discards the whole
  // record and no half-read set gets out.
  ToldRecord damaged;
  if (lines.size() < 2 || lines[0] != kHeader) return damaged;
  {
    const std::vector<std::string_view> words = wordsOf(lines[1]);
    if (words.size() != 6 || words[0] != "pass" || words[3] != "from") return damaged;
    const auto latest = momentOf(words[1], words[2]);
    const auto floor = momentOf(words[4], words[5]);
    if (!latest || !floor) return damaged;
    record.latestPass = *latest;
    record.floor = *floor;
  }
  for (std::size_t i = 2; i < lines.size(); ++i) {
    const std::vector<std::string_view> words = wordsOf(lines[i]);
    if (words.size() != 5 || words[0] != "told") return damaged;
    OccurrenceKey key;
    const auto day = dayOfIso(words[1]);
    const auto copy = digits(words[3]);
    const auto line = bytesOfHex(words[4]);
    if (!day || !copy || *copy < 1 || !line) return damaged;
    key.day = *day;
    key.copy = *copy;
    key.line = *line;
    // The mark for no time leaves key.time at its default, kUntimed.
    if (words[2] != kNoTime) {
      const auto minute = minuteOfClock(words[2]);
      if (!minute) return damaged;
      key.time = *minute;
    }
    record.told.insert(std::move(key));
  }
  record.usable = true;
  return record;
}

}  // namespace pel::notify
