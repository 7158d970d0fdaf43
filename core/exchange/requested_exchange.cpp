#include "core/exchange/requested_exchange.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/files/descriptors.h"
#include "core/ical/ical_exchange.h"
#include "core/platform/environment.h"
#include "core/platform/standard_answers.h"
#include "core/reminders/reminder_file.h"
#include "core/sync/sync_command.h"
#include "core/text/text.h"

namespace pel {
namespace {

// A run whose standard output could not be written (a full disk, a closed pipe) failed, even
// when everything else went well.
constexpr int kOutputFailed = 1;

// Where standard output or error is the reminder file or its backup (`--agenda >> tolva`), what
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
  }
  return std::nullopt;
}

int runExchange(const CommandOptions& options, const ReminderProgram& program, AgendaCommand agenda,
                StandardStreams& streams) {
  using Request = CommandOptions::Request;
  switch (options.request()) {
    case Request::exportIcs:
      return ical::exportIcsCommand(program, options.exchangePath(), streams.out(), streams.err());
    case Request::importIcs:
      return ical::importIcsCommand(program, options.exchangePath(), ical::dateOfSystemText(systemDateText()),
                                    streams.in(), streams.out(), streams.err());
    case Request::sync:
      return syncCommand(program, options.exchangePath(), SyncOptions{.forceDelete = options.forceDelete()},
                         ical::dateOfSystemText(systemDateText()), streams.out(), streams.err());
    default:
      return agenda(options, program, streams.out(), streams.err());
  }
}

bool writesStandardOutput(const CommandOptions& options) {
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
  return ical::kExchangeFailed;
}

std::optional<int> runRequestedExchangeOrAgenda(const CommandOptions& options, const ReminderProgram& program,
                                                AgendaCommand agenda,
                                                const ClosedStandardDescriptors& closed) {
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
    return kRefusedReminderFileStatus;
  }
  // A pipe or a device would block a reader or never end: only a regular file is read.
  if (found && !S_ISREG(fileStatus.st_mode)) {
    streams.err() << notRegularReminderFileMessage(program.name, path) << std::flush;
    return kRefusedReminderFileStatus;
  }
  const int status = runExchange(options, program, agenda, streams);
  if (const int failure = streams.outputFailure()) {
    streams.err() << program.name << ": write error: " << std::strerror(failure) << '\n';
    return status != 0 ? status : kOutputFailed;
  }
  return status;
}

}  // namespace pel
