#include "core/exchange/requested_exchange.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/agenda/search.h"
#include "core/command_line/environment.h"
#include "core/command_line/standard_answers.h"
#include "core/errors/exit_status.h"
#include "core/errors/runtime_error.h"
#include "core/exchange/add_command.h"
#include "core/exchange/edit_command.h"
#include "core/files/appends.h"
#include "core/files/descriptors.h"
#include "core/files/file_lock.h"
#include "core/ical/ical_exchange.h"
#include "core/print/print_command.h"
#include "core/reminders/reminder_file.h"
#include "core/sync/sync_command.h"
#include "core/text/text.h"

namespace pel {
namespace {

// A run whose standard output could not be written (a full disk, a closed pipe) failed, even
// when everything else went well.

// Where standard output or error is the reminder file, its backup or its lock (`--agenda >> tolva`), what
// the run would write would land in the very file it reads, as through a named target; so the
// run is refused before anything is read or written, as cat refuses an input that is its
// output. Which output it is and what to say, or nothing when the outputs go elsewhere.
struct MisplacedOutput {
  int fd;
  std::string what;
};
std::optional<MisplacedOutput> outputOntoTheFile(const ReminderProgram& program) {
  const std::string file(program.fileName);
  const std::string backup(program.backupFileName);
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    const std::string output = fd == STDOUT_FILENO ? "standard output" : "standard error";
    if (files::isOpenOn(fd, file))
      return MisplacedOutput{fd, output + " is the reminder file " + text::shownSafely(file)};
    if (files::isOpenOn(fd, backup)) {
      return MisplacedOutput{fd, output + " is the reminder file's backup " + text::shownSafely(backup)};
    }
    if (const std::string lock = lockFileFor(file); files::isOpenOn(fd, lock)) {
      return MisplacedOutput{fd, output + " is the reminder file's lock " + text::shownSafely(lock)};
    }
  }
  return std::nullopt;
}

// The day the add or the search starts from: today, or the date the words name within the
// program's days; nothing, after saying why, for words that name no such date.
std::optional<CivilDate> requestedDate(const CommandOptions& options, const ReminderProgram& program,
                                       const DateRange& dates, std::ostream& err) {
  const SystemDate today = readSystemDate();
  const CivilDate& todayDate = today.date();
  const CommandLineDateReading reading =
      readCommandLineDate(options.typedWords(), todayDate, dates, program.name);
  if (!reading.refusal.empty()) {
    err << reading.refusal << '\n';
    return std::nullopt;
  }
  if (reading.date) return reading.date;
  if (dates.holds(todayDate)) return todayDate;
  err << program.name << ": the system date " << text::shownSafely(today.text())
      << " lies outside the days it can compute, " << dates.text() << '\n';
  return std::nullopt;
}

int addReminder(const CommandOptions& options, const ReminderProgram& program, const ProgramModes& modes,
                StandardStreams& streams) {
  const std::optional<CivilDate> date = requestedDate(options, program, modes.dates, streams.err());
  if (!date) return exit_status::kNotRun;
  const AddedLine added = lineToAdd(program, AddRequest{options.text(), options.every(), *date});
  if (!added.refusal.empty()) {
    streams.err() << program.name << ": " << added.refusal << "; nothing was written\n";
    return exit_status::kNotRun;
  }
  try {
    appendLine(program.fileName, added.line);
  } catch (const RuntimeError& error) {
    streams.err() << program.name << ": " << error.what() << "; nothing was written\n";
    return exit_status::kFailed;
  }
  streams.out() << added.line << '\n';
  return exit_status::kSucceeded;
}

int searchReminders(const CommandOptions& options, const ReminderProgram& program, const ProgramModes& modes,
                    StandardStreams& streams) {
  const std::optional<CivilDate> date = requestedDate(options, program, modes.dates, streams.err());
  if (!date) return exit_status::kNotRun;
  const CalendarDate from{static_cast<std::int16_t>(date->year), static_cast<std::int16_t>(date->month),
                          static_cast<std::int16_t>(date->day)};
  return agenda::printSearch(program, agenda::SearchRequest{options.text(), from, options.json()},
                             modes.rules, streams.out(), streams.err());
}

int printCalendar(const CommandOptions& options, const ReminderProgram& program, const ProgramModes& modes,
                  StandardStreams& streams) {
  const std::optional<CivilDate> date = requestedDate(options, program, modes.dates, streams.err());
  if (!date) return exit_status::kNotRun;
  print::PrintRequest request;
  request.target = options.text();
  request.months = options.printMonths();
  request.year = options.printYear();
  if (options.paper() == "a4") request.paper = print::Paper::a4;
  if (options.paper() == "letter") request.paper = print::Paper::letter;
  request.date = *date;
  request.dates = modes.dates;
  return print::printCalendar(program, request, modes.rules, streams.out(), streams.err());
}

int runExchange(const CommandOptions& options, const ReminderProgram& program, const ProgramModes& modes,
                const Configuration& configuration, StandardStreams& streams) {
  using Request = CommandOptions::Request;
  switch (options.request()) {
    case Request::add:
      return addReminder(options, program, modes, streams);
    case Request::search:
      return searchReminders(options, program, modes, streams);
    case Request::edit:
      return editReminderFile(program, streams.out(), streams.err());
    case Request::print:
      return printCalendar(options, program, modes, streams);
    case Request::exportIcs:
      return ical::exportIcsCommand(program, options.exchangePath(), streams.out(), streams.err());
    case Request::importIcs:
      return ical::importIcsCommand(program, options.exchangePath(), readSystemDate().calendarDate(),
                                    streams.in(), streams.out(), streams.err());
    case Request::sync:
      return syncCommand(program, options.exchangePath(), SyncOptions{.forceDelete = options.forceDelete()},
                         readSystemDate().calendarDate(), streams.out(), streams.err());
    case Request::notify:
      return notifyCommand(options, program, modes.rules, configuration, streams.err());
    default:
      return modes.agenda(options, program, streams.out(), streams.err());
  }
}

bool writesStandardOutput(const CommandOptions& options) {
  // A notification pass tells through the desktop or a command, and says only what failed.
  if (options.request() == CommandOptions::Request::notify) return false;
  return options.request() != CommandOptions::Request::exportIcs || options.exchangePath() == "-";
}

}  // namespace

std::optional<int> refuseUnwritableOutputs(const ReminderProgram& program,
                                           const ClosedStandardDescriptors& closed,
                                           bool writesStandardOutput) {
  int refusedOutput = STDOUT_FILENO;
  std::string reason;
  if (const std::optional<MisplacedOutput> misplaced = outputOntoTheFile(program)) {
    refusedOutput = misplaced->fd;
    reason = misplaced->what + "; input file is output file, nothing was written";
  } else if (closed.output && writesStandardOutput) {
    reason = "standard output is closed; nothing was read or written";
  } else {
    return std::nullopt;
  }
  // Said on standard error only when that is neither the file nor closed.
  if (refusedOutput != STDERR_FILENO && !closed.error) {
    StandardStreams streams;
    streams.err() << program.name << ": " << reason << '\n';
  }
  return exit_status::kNotRun;
}

std::optional<ReminderProgram> programOnRealFile(const ReminderProgram& program, const std::string& named,
                                                 std::ostream& err) {
  try {
    const std::string real = files::realFileOf(named);
    // A link to anything but a regular file keeps its own name: it is refused by that name.
    struct stat status {};
    if (real != named && (::stat(real.c_str(), &status) != 0 || !S_ISREG(status.st_mode))) {
      return onFile(program, named);
    }
    return onFile(program, real);
  } catch (const RuntimeError& refused) {
    err << program.name << ": " << text::shownSafely(refused.what()) << '\n' << std::flush;
    return std::nullopt;
  }
}

std::optional<int> runRequestedExchangeOrAgenda(const CommandOptions& options, const ReminderProgram& program,
                                                const ProgramModes& modes,
                                                const ClosedStandardDescriptors& closed,
                                                const Configuration& configuration) {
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
    case Request::add:
    case Request::search:
    case Request::edit:
    case Request::notify:
    case Request::print:
      break;
    case Request::where:
      return std::nullopt;
  }
  if (const auto refused = refuseUnwritableOutputs(program, closed, writesStandardOutput(options)))
    return refused;
  StandardStreams streams;
  // Every exchange needs the file, and none makes it: a name typed wrong would otherwise
  // become a new calendar, or a sync would start against a file that is not there.
  const std::string path(program.fileName);
  struct stat fileStatus {};
  const bool found = ::stat(path.c_str(), &fileStatus) == 0;
  if (!found && errno == ENOENT) {
    streams.err() << missingReminderFileMessage(program.name, path) << std::flush;
    return exit_status::kFailed;
  }
  // A pipe or a device would block a reader or never end: only a regular file is read.
  if (found && !S_ISREG(fileStatus.st_mode)) {
    streams.err() << notRegularReminderFileMessage(program.name, path) << std::flush;
    return exit_status::kFailed;
  }
  const int status = runExchange(options, program, modes, configuration, streams);
  if (const int failure = streams.outputFailure()) {
    streams.err() << program.name << ": write error: " << std::strerror(failure) << '\n';
    return status != exit_status::kSucceeded ? status : exit_status::kFailed;
  }
  return status;
}

}  // namespace pel
