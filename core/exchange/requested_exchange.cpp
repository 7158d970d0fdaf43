#include "core/exchange/requested_exchange.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "core/ical/ical_exchange.h"
#include "core/platform/environment.h"
#include "core/platform/standard_answers.h"
#include "core/reminders/reminder_file.h"
#include "core/sync/sync_command.h"

namespace pel {

std::optional<int> runRequestedExchange(const CommandOptions& options, const ReminderProgram& program,
                                        AgendaCommand agenda) {
  using Request = CommandOptions::Request;
  switch (options.request()) {
    case Request::run:
    case Request::help:
    case Request::version:
    case Request::usageError:
      return std::nullopt;
    case Request::exportIcs:
    case Request::importIcs:
    case Request::sync:
    case Request::agenda:
      break;
  }
  StandardStreams streams;
  // Every exchange needs the file, and none makes it: a name typed wrong would otherwise
  // become a new calendar, or a sync would start against a file that is not there.
  const std::string path(program.fileName);
  struct stat status {};
  const bool found = ::stat(path.c_str(), &status) == 0;
  if (!found && errno == ENOENT) {
    streams.err() << missingReminderFileMessage(program.name, path) << std::flush;
    return kRefusedReminderFileStatus;
  }
  // A pipe or a device would block a reader or never end: only a regular file is read.
  if (found && !S_ISREG(status.st_mode)) {
    streams.err() << notRegularReminderFileMessage(program.name, path) << std::flush;
    return kRefusedReminderFileStatus;
  }
  switch (options.request()) {
    case Request::exportIcs:
      return ical::exportIcsCommand(program, options.exchangePath(), streams.out(), streams.err());
    case Request::importIcs:
      return ical::importIcsCommand(program, options.exchangePath(), ical::dateOfSystemText(systemDateText()),
                                    streams.in(), streams.out(), streams.err());
    case Request::sync:
      return syncCommand(program, options.exchangePath(), ical::dateOfSystemText(systemDateText()), streams.out(),
                         streams.err());
    default:
      return agenda(options, program, streams.out(), streams.err());
  }
}

}  // namespace pel
