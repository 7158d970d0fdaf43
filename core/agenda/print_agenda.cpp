#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <thread>
#include <vector>

#include "core/agenda/agenda.h"
#include "core/agenda/chunked_days.h"
#include "core/agenda/worker_threads.h"
#include "core/errors/runtime_error.h"
#include "core/files/record_scan.h"
#include "core/files/text_file.h"
#include "core/reminders/reminder_file.h"
#include "core/text/text.h"

namespace pel::agenda {

int printAgenda(const ReminderProgram& program, const Request& request, const DayRules& rules, std::ostream& out,
                std::ostream& err) {
  constexpr int kUnreadableFile = 1;
  // Files from this size on are read in parts on a few threads at once.
  constexpr off_t kPartedSize = off_t{4} << 20;
  const std::string path{program.fileName};
  const std::string name{program.name};
  // Looked at before opening: a pipe or a device would block or never end, and the agenda
  // never creates the file (not even pelmark, whose screen would).
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    const int reason = errno;
    if (reason == ENOENT) {
      err << missingReminderFileMessage(name, path);
    } else {
      err << name << ": cannot read the reminder file " << text::shownSafely(path) << ": " << std::strerror(reason) << '\n';
    }
    return kUnreadableFile;
  }
  if (!S_ISREG(status.st_mode)) {
    err << notRegularReminderFileMessage(name, path);
    return kUnreadableFile;
  }
  try {
    AgendaWriter writer(out, request.json);
    const std::vector<Day> days = agendaDays(request.first, request.days);
    const DayIndex::Tail tail = [&writer](Kind kind, std::string_view shown, std::string_view whole,
                                          std::string& text) {
      writer.appendTail(kind, shown, whole, text);
    };
    RecordScan file{path};
    // A large file is read in parts at once, each into an index of its own, taken in order.
    const std::size_t partCount = status.st_size >= kPartedSize ? agendaReaderThreads() : 1;
    const std::vector<RecordScan::Part> parts = file.parts(partCount);
    const std::size_t askers = parts.size() > 1 ? 1 : 0;
    std::vector<DayIndex> indexes;
    indexes.reserve(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) indexes.emplace_back(days, rules, tail, program.keepsDailyLines, askers);
    std::vector<std::exception_ptr> failures(parts.size());
    const auto read = [&](std::size_t i) {
      try {
        DayIndex& index = indexes[i];
        file.forEachIn(parts[i], [&index](std::string_view start) { return index.wants(start); },
                       [&index](std::string_view record, std::string_view restOfLine) {
                         index.add(record, restOfLine);
                       });
        index.settle();
      } catch (...) {
        failures[i] = std::current_exception();
      }
    };
    {
      std::vector<std::jthread> readers;
      for (std::size_t i = 1; i < parts.size(); ++i) readers.emplace_back(read, i);
      read(0);
    }
    for (const std::exception_ptr& failure : failures) {
      if (failure) std::rethrow_exception(failure);
    }
    std::vector<DayIndex> later;
    for (std::size_t i = 1; i < indexes.size(); ++i) later.push_back(std::move(indexes[i]));
    DayIndex& index = indexes.front();
    index.takeAfter(later);
    writeChunkedDays(index.lists(), writer, chunkingForThisMachine());
    writer.finish();
  } catch (const RuntimeError& error) {
    err << name << ": " << text::shownSafely(error.what()) << '\n';
    return kUnreadableFile;
  }
  return 0;
}

}  // namespace pel::agenda
