#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "core/agenda/agenda.h"
#include "core/agenda/chunked_days.h"
#include "core/concurrency/parallel_for.h"
#include "core/concurrency/thread_policy.h"
#include "core/errors/exit_status.h"
#include "core/errors/runtime_error.h"
#include "core/files/record_scan.h"
#include "core/files/text_file.h"
#include "core/reminders/reminder_file.h"
#include "core/text/output_charset.h"
#include "core/text/text.h"

namespace pel::agenda {

namespace {

// The file read once into one index of `days`, in parts on threads of their own where the file
// is large: every record the rules list on one of the days, in the order of the file.
struct IndexedFile {
  std::vector<DayIndex> indexes;
  std::size_t threads = 1;
};
IndexedFile indexFile(const ReminderProgram& program, std::uintmax_t size, const std::vector<Day>& days,
                      const DayRules& rules, const DayIndex::Tail& tail) {
  const std::string path{program.fileName};
  IndexedFile indexed;
  RecordScan file{path};
  // A large file is read in parts at once, each into an index of its own, taken in order;
  // a small one is read here, on one thread.
  const std::size_t threads = concurrency::threadsFor(size);
  indexed.threads = threads;
  const std::vector<RecordScan::Part> parts = file.parts(threads);
  std::vector<DayIndex>& indexes = indexed.indexes;
  indexes.reserve(parts.size());
  for (std::size_t i = 0; i < parts.size(); ++i) indexes.emplace_back(days, rules, tail, program.keepsDailyLines);
  concurrency::parallelFor(parts.size(), threads, [&](std::size_t i) {
    DayIndex& index = indexes[i];
    // The place judged from a record's first characters is where the whole record goes.
    DayIndex::Place place = index.placeOf({});
    file.forEachIn(
        parts[i],
        [&](std::string_view start) {
          place = index.placeOf(start);
          return place.held();
        },
        [&](std::string_view record, std::string_view restOfLine) { index.add(record, restOfLine, place); });
    index.settle();
  });
  std::vector<DayIndex> later;
  for (std::size_t i = 1; i < indexes.size(); ++i) later.push_back(std::move(indexes[i]));
  indexes.front().takeAfter(later);
  indexes.erase(indexes.begin() + 1, indexes.end());
  return indexed;
}

// Looked at before opening: a pipe or a device would block or never end, and the agenda
// never creates the file (not even pelmark, whose screen would). The file's size, or nothing
// after saying why on `err`.
std::optional<std::uintmax_t> readableSize(const ReminderProgram& program, std::ostream& err) {
  const std::string path{program.fileName};
  const std::string name{program.name};
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    const int reason = errno;
    if (reason == ENOENT) {
      err << missingReminderFileMessage(name, path);
    } else {
      err << name << ": cannot read the reminder file " << text::shownSafely(path) << ": "
          << std::strerror(reason) << '\n';
    }
    return std::nullopt;
  }
  if (!S_ISREG(status.st_mode)) {
    err << notRegularReminderFileMessage(name, path);
    return std::nullopt;
  }
  return static_cast<std::uintmax_t>(status.st_size);
}

}  // namespace

int printAgenda(const ReminderProgram& program, const Request& request, const DayRules& rules,
                std::ostream& out, std::ostream& err) {
  const std::optional<std::uintmax_t> size = readableSize(program, err);
  if (!size) return exit_status::kFailed;
  std::size_t listedDays = 0;
  CalendarDate lastDay = request.first;
  try {
    // The plain lines may be read on a terminal: they are in the user's character set. JSON
    // is UTF-8 whatever the locale.
    AgendaWriter writer(out, request.json,
                        request.json ? text::OutputCharset::utf8() : text::OutputCharset::ofEnvironment());
    const std::vector<Day> days = agendaDays(request.first, request.days);
    listedDays = days.size();
    if (!days.empty()) lastDay = days.back().date;
    const DayIndex::Tail tail = [&writer](Kind kind, std::string_view shown, std::string_view whole,
                                          std::string& text) { writer.appendTail(kind, shown, whole, text); };
    IndexedFile indexed = indexFile(program, *size, days, rules, tail);
    writeChunkedDays(indexed.indexes.front().lists(), writer, chunkingFor(indexed.threads));
    writer.finish();
  } catch (const RuntimeError& error) {
    err << program.name << ": " << text::shownSafely(error.what()) << '\n';
    return exit_status::kFailed;
  }
  // The days asked for run past the last one the calendar computes: what was listed stands,
  // and the stop is said, never passed over.
  if (listedDays < static_cast<std::size_t>(request.days)) {
    err << program.name << ": the agenda stops at " << isoDate(lastDay) << ", the last day it can list; "
        << listedDays << " of the " << request.days << " days asked for were listed\n";
    return exit_status::kFailed;
  }
  return exit_status::kSucceeded;
}

std::optional<std::vector<DayListings>> agendaListings(const ReminderProgram& program, const CalendarDate& first,
                                                       int count, const DayRules& rules, std::ostream& err) {
  const std::optional<std::uintmax_t> size = readableSize(program, err);
  if (!size) return std::nullopt;
  try {
    const std::vector<Day> days = agendaDays(first, count);
    // Each listing as its kind's number and the shown text, read back below.
    const DayIndex::Tail tail = [](Kind kind, std::string_view shown, std::string_view, std::string& text) {
      text += static_cast<char>('0' + static_cast<int>(kind));
      text += shown;
    };
    IndexedFile indexed = indexFile(program, *size, days, rules, tail);
    std::vector<DayListings> listings;
    listings.reserve(days.size());
    for (const Day& day : days) listings.push_back(DayListings{day, {}});
    std::size_t at = 0;
    indexed.indexes.front().forEachDay([&](const Day& day, const std::vector<std::string_view>& tails) {
      while (at < listings.size() && !(listings[at].day.date == day.date)) ++at;
      if (at == listings.size()) return;
      for (const std::string_view tail : tails) {
        listings[at].listings.push_back(Listing{static_cast<Kind>(tail.front() - '0'), std::string(tail.substr(1))});
      }
    });
    return listings;
  } catch (const RuntimeError& error) {
    err << program.name << ": " << text::shownSafely(error.what()) << '\n';
    return std::nullopt;
  }
}

}  // namespace pel::agenda
