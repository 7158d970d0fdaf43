#include <cstdio>

#include "core/ical/ical_exchange.h"
#include "core/platform/command_options.h"
#include "core/platform/standard_answers.h"
#include "core/platform/environment.h"
#include "core/platform/standard_descriptors.h"
#include "core/sync/sync_command.h"
#include "core/terminal/run_console_program.h"
#include "tavrin/plain_agenda.h"
#include "tavrin/agenda.h"

int main(int argc, char** argv) {
  pel::openClosedStandardDescriptors();
  const pel::CommandOptions options(argc, argv);
  if (const auto status = pel::answerCommandOptionsOnStandardStreams(options, pel::tavrinCommand())) {
    return *status;
  }
  using Request = pel::CommandOptions::Request;
  switch (options.request()) {
    // The exchanges run instead of the screen; each reaches the reminder file through its own
    // module.
    case Request::exportIcs: {
      pel::StandardStreams streams;
      return pel::ical::exportIcsCommand(pel::kTavrinProgram, options.exchangePath(), streams.out(), streams.err());
    }
    case Request::importIcs: {
      pel::StandardStreams streams;
      return pel::ical::importIcsCommand(pel::kTavrinProgram, options.exchangePath(), pel::ical::dateOfSystemText(pel::systemDateText()),
                                         streams.in(), streams.out(), streams.err());
    }
    case Request::sync: {
      pel::StandardStreams streams;
      return pel::syncCommand(pel::kTavrinProgram, options.exchangePath(), pel::ical::dateOfSystemText(pel::systemDateText()),
                              streams.out(), streams.err());
    }
    case Request::agenda: {
      pel::StandardStreams streams;
      return pel::runTavrinAgenda(options, streams.out(), streams.err());
    }
    case Request::run:
    case Request::help:
    case Request::version:
    case Request::usageError:
      break;
  }
  const pel::Environment environment = pel::processEnvironment(options.argc(), options.argv());
  return pel::runConsoleProgram({"tavrin", pel::tavrinAdvice}, [&environment](pel::Console& console) {
    pel::runTavrin(console, environment);
  });
}
