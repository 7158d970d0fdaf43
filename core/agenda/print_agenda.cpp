#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "core/agenda/agenda.h"
#include "core/agenda/chunked_days.h"
#include "core/errors/runtime_error.h"
#include "core/files/record_scan.h"
#include "core/files/text_file.h"

namespace pel::agenda {

int printAgenda(const ReminderProgram& program, const Request& request, const DayRules& rules, std::ostream& out,
                std::ostream& err) {
  constexpr int kUnreadableFile = 1;
  const std::string path{program.fileName};
  const std::string name{program.name};
  // Looked at before opening: a pipe or a device would block or never end, and the agenda
  // never creates the file (not even pelmark, whose screen would).
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    const int reason = errno;
    err << name << ": cannot read the reminder file " << path << ": "
        << (reason == ENOENT ? "it does not exist in this folder" : std::strerror(reason)) << '\n';
    return kUnreadableFile;
  }
  if (!S_ISREG(status.st_mode)) {
    err << name << ": the reminder file " << path << " is not a regular file\n";
    return kUnreadableFile;
  }
  try {
    AgendaWriter writer(out, request.json);
    DayIndex index(
        agendaDays(request.first, request.days), rules,
        [&writer](Kind kind, std::string_view shown, std::string& tail) { writer.appendTail(kind, shown, tail); }, program.keepsDailyLines);
    RecordScan file{path};
    file.forEach([&index](std::string_view start) { return index.wants(start); },
                 [&index](std::string_view record) { index.add(record); });
    writeChunkedDays(index.lists(), writer, chunkingForThisMachine());
    writer.finish();
  } catch (const RuntimeError& error) {
    err << name << ": " << error.what() << '\n';
    return kUnreadableFile;
  }
  return 0;
}

}  // namespace pel::agenda
