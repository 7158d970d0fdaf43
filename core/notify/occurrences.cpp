/*
 * Turns a reminder file into the occurrences that fall on the given days, each with the key by
 * which a told record recognises it later. The file is cut into parts scanned side by side; a
 * filter drops records that cannot be due, and the rules list the others day by day. The parts'
 * results are then joined, and only after that are copies numbered, since the count has to run
 * across part borders.
 */
#include "core/notify/occurrences.h"

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <optional>
#include <tuple>

#include "core/agenda/agenda_writer.h"
#include "core/agenda/day_index.h"
#include "core/concurrency/parallel_for.h"
#include "core/concurrency/thread_policy.h"
#include "core/files/record_scan.h"
#include "core/reminders/reminder_line.h"
#include "core/reminders/reminder_time.h"

namespace pel::notify {

agenda::Day agendaDayOf(long long day) {
  const CivilDate civil = civilFromDays(day);
  CalendarDate date;
  date.year = static_cast<std::int16_t>(civil.year);
  date.month = static_cast<std::int16_t>(civil.month);
  date.day = static_cast<std::int16_t>(civil.day);
  return agenda::Day{date, weekdayOf(civil)};
}

std::vector<Occurrence> occurrencesOn(const std::string& path, const std::vector<agenda::Day>& days,
                                      const agenda::DayRules& rules, bool keepDaily) {
  struct stat status {};
  // The size only helps to choose the number of threads; a failed stat counts as 0 and is not
  // reported here.
  const std::uintmax_t size =
      ::stat(path.c_str(), &status) == 0 ? static_cast<std::uintmax_t>(status.st_size) : 0;
  RecordScan file{path};
  const std::size_t threads = concurrency::threadsFor(size);
  const std::vector<RecordScan::Part> parts = file.parts(threads);
  // The agenda's index knows from a record's first characters whether it can be due on one of
  // the days at all: the one judgement of that, asked here of every record.
  const agenda::DayIndex filter(days, rules, agenda::DayIndex::ShownTail{}, keepDaily);
  std::vector<long long> numbers;
  for (const agenda::Day& day : days)
    numbers.push_back(daysFromCivil({day.date.year, day.date.month, day.date.day}));
  // One slot per part: each task appends to its own vector, so no lock is needed, and joining the
  // slots by index afterwards does not depend on which task ended first.
  std::vector<std::vector<Occurrence>> found(parts.size());
  concurrency::parallelFor(parts.size(), threads, [&](std::size_t i) {
    std::vector<Occurrence>& mine = found[i];
    file.forEachIn(
        parts[i], [&](std::string_view start) { return filter.placeOf(start).held(); },
        [&](std::string_view record, std::string_view restOfLine) {
          const std::string_view line = restOfLine.size() > record.size() ? restOfLine : record;
          for (std::size_t d = 0; d < days.size(); ++d) {
            for (const agenda::Listing& listing : rules(record, days[d])) {
              Occurrence occurrence;
              occurrence.key.line = std::string(line);
              occurrence.key.day = numbers[d];
              const std::optional<reminder::Timing> timing =
                  reminder::timingOf(agenda::textOf(listing.shown));
              // Without a timing the key keeps kUntimed and the occurrence has no end.
              if (timing) {
                occurrence.key.time = timing->start;
                occurrence.end = timing->end;
              }
              occurrence.text = std::string(agenda::textOf(reminder::shownTextView(line)));
              mine.push_back(std::move(occurrence));
            }
          }
        });
  });
  std::vector<Occurrence> all;
  for (std::vector<Occurrence>& part : found) {
    for (Occurrence& occurrence : part) all.push_back(std::move(occurrence));
  }
  // Identical lines are told apart by their place among themselves.
  std::map<std::tuple<std::string_view, long long, int>, int> copies;
  for (Occurrence& occurrence : all) {
    // The map's views point into the keys held by `all`, so `all` must not grow or be reordered
    // while they are in use. A new entry starts at 0: two equal lines at 10:00 on one day get 1
    // and 2, and the next day counts from 1 again.
    occurrence.key.copy = ++copies[{occurrence.key.line, occurrence.key.day, occurrence.key.time}];
  }
  return all;
}

}  // namespace pel::notify
