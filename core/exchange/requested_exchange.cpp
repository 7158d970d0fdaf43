#include "core/exchange/requested_exchange.h"

#include "core/ical/ical_exchange.h"
#include "core/platform/environment.h"
#include "core/platform/standard_answers.h"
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
  switch (options.request()) {
    case Request::exportIcs:
      return ical::exportIcsCommand(program, options.exchangePath(), streams.out(), streams.err());
    case Request::importIcs:
      return ical::importIcsCommand(program, options.exchangePath(), ical::dateOfSystemText(systemDateText()),
                                    streams.in(), streams.out(), streams.err());
    case Request::sync:
      return syncCommand(program, options.exchangePath(), SyncOptions{.forceDelete = options.forceDelete()},
                         ical::dateOfSystemText(systemDateText()), streams.out(),
                         streams.err());
    default:
      return agenda(options, streams.out(), streams.err());
  }
}

}  // namespace pel
