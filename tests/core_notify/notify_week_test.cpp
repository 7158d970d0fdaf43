/*
 * Runs one pass for each minute of a week over a fixed file and compares what was handed to the
 * teller with the occurrences whose due minute is exactly that minute. The teller stores its
 * notifications in a list that is emptied before each pass, and expectedOn gives the other side
 * from the same lines. Twice the file is rewritten on the way, and the list of lines is changed
 * with it. The record carries over from pass to pass, so a repeated or forgotten occurrence shows
 * up as a difference at its minute.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <sstream>
#include <tuple>

#include "core/calendar/calendar.h"
#include "core/errors/exit_status.h"
#include "core/files/rewrites.h"
#include "core/notify/notify_pass.h"
#include "core/reminders/reminder_time.h"
#include "pelmark/plain_agenda.h"
#include "programs/program_descriptions.h"
#include "tests/core_notify/notify_history.h"
#include "tests/support/temp_dir.h"

namespace pel::testing {
namespace {

using notify::WallMinute;
using Told = std::tuple<std::string, std::string, std::string>;  // date, time, text

std::string isoOf(long long day) {
  const CivilDate date = civilFromDays(day);
  char text[32];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02d", date.year, date.month, date.day);
  return text;
}

// A week of passes a minute over a file of every kind, across New Year, with a purge (the past
// one-time lines dropped, the rest turned round) and a sync (lines moved, one added) in the
// middle: each pass tells exactly what comes due at its minute, nothing more, nothing less.
TEST(NotifyWeek, APassEveryMinuteTellsEachOccurrenceOnceAtItsMinute) {
  TempDir dir;
  const long long first = daysFromCivil({2026, 12, 28});
  std::vector<std::string> lines = {
      "1228 2026 09:00 Dentist @ High Street",
      "1229 2026 Pay the rent",
      "1231 2026 23:55-00:30 Countdown",
      "0101 2027 00:05 First toast",
      "0000 DALY 07:30 Vitamins",
      "0000 DALY Water plants",
      "0004 WEEK 19:00-21:00 Choir",
      "0002 WEEK Bins out",
      "0001 MONT 10:00 Invoice",
      "0030 MONT Read meter",
      "0101 YEAR Happy New Year!!!",
      "0102 YEAR 12:00 Birthday lunch",
      "0000 DALY 07:30 Vitamins",  // a second, identical line: told twice a day
  };
  rewriteLines("tolva", lines);
  const notify::PassRequest request{onFile(kPelmarkProgram, "tolva"), pelmarkListingsOn, {}};
  std::vector<Told> handed;
  const notify::OpenTelling open = [&handed] {
    return notify::Telling{[&handed](const notify::Notification& n) {
                             handed.emplace_back(n.date, n.time, n.text);
                             return std::string();
                           },
                           ""};
  };
  std::ostringstream err;
  // The timer's first pass, the evening before: it makes the record.
  ASSERT_EQ(notify::runPass(request, notify::wallMinute(first - 1, 23 * 60), open, err),
            exit_status::kSucceeded)
      << err.str();
  // What the first pass may have told belongs to the evening before and is not compared.
  handed.clear();
  const WallMinute start = notify::wallMinute(first, 0);
  // The end is left out, so the loop makes 7 * 1440 = 10080 passes.
  const WallMinute end = notify::wallMinute(first + 7, 0);
  std::size_t passes = 0;
  std::size_t told = 0;
  const auto began = std::chrono::steady_clock::now();
  for (WallMinute now = start; now < end; ++now) {
    if (now == notify::wallMinute(first + 2, 12 * 60)) {  // the purge
      std::vector<std::string> kept;
      for (const std::string& line : lines) {
        // Only lines dated 2026 are looked at, as those of 2027 are still ahead at this moment. At
        // noon on 30 December this drops the lines of the 28th and 29th and keeps the one of the
        // 31st.
        const bool pastOnce =
            line.substr(5, 4) == "2026" && daysFromCivil({2026, std::stoi(line.substr(0, 2)),
                                                          std::stoi(line.substr(2, 2))}) < notify::dayOf(now);
        if (!pastOnce) kept.push_back(line);
      }
      std::reverse(kept.begin(), kept.end());
      lines = kept;
      rewriteLines("tolva", lines);
    }
    if (now == notify::wallMinute(first + 4, 9 * 60)) {  // the sync
      std::rotate(lines.begin(), lines.begin() + 3, lines.end());
      // It comes due on 2 January, after this moment. A line already past its due minute would be
      // told late, and the comparison below has no place for that.
      lines.push_back("0102 2027 18:30 From the phone");
      rewriteLines("tolva", lines);
    }
    handed.clear();
    ASSERT_EQ(notify::runPass(request, now, open, err), exit_status::kSucceeded) << err.str();
    ++passes;
    std::vector<Told> expected;
    // The toast at 00:05 on 1 January is told at 23:55 on 31 December, but under its own date, so
    // tomorrow's occurrences count too.
    for (const long long day : {notify::dayOf(now), notify::dayOf(now) + 1}) {
      for (const notify::OccurrenceKey& key : expectedOn(lines, day)) {
        // An occurrence without a due minute is an empty optional, which differs from any minute
        // and is skipped.
        if (notify::dueMinute(key, request.settings) != now) continue;
        expected.emplace_back(isoOf(day), key.time < 0 ? "" : reminder::clockText(key.time),
                              key.line.substr(10));
      }
    }
    // Sorting leaves the order within a pass out of the comparison but keeps duplicates, so both
    // Vitamins lines must be there.
    std::sort(expected.begin(), expected.end());
    std::sort(handed.begin(), handed.end());
    ASSERT_EQ(handed, expected) << "at minute " << now - start;
    told += handed.size();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::printf("a week: %zu passes, %zu notifications, each at its minute, in %.2f s\n", passes, told,
              seconds);
  // Guards against a week in which both sides are empty. Three daily lines give 21, the ten others
  // one each and the added line one more: 32, above the limit of 28.
  EXPECT_GT(told, 7u * 4);
}

}  // namespace
}  // namespace pel::testing
