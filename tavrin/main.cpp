#include <iostream>

#include "core/ical/ical_exchange.h"
#include "core/platform/command_options.h"
#include "core/platform/environment.h"
#include "core/platform/standard_descriptors.h"
#include "core/sync/sync_command.h"
#include "core/terminal/run_console_program.h"
#include "tavrin/agenda.h"

int main(int argc, char** argv) {
  pel::openClosedStandardDescriptors();
  const pel::CommandOptions options(argc, argv);
  if (const auto status = pel::answerCommandOptions(options, pel::tavrinCommand(), std::cout, std::cerr)) {
    return *status;
  }
  using Request = pel::CommandOptions::Request;
  switch (options.request()) {
    // The exchanges run instead of the screen; each reaches the reminder file through its own
    // module.
    case Request::exportIcs:
      return pel::ical::exportIcsCommand(pel::kTavrinProgram, options.exchangePath(), std::cout, std::cerr);
    case Request::importIcs:
      return pel::ical::importIcsCommand(pel::kTavrinProgram, options.exchangePath(), pel::ical::dateOfSystemText(pel::systemDateText()), std::cin,
                                         std::cout, std::cerr);
    case Request::sync:
      return pel::syncCommand(pel::kTavrinProgram, options.exchangePath(),
                              pel::ical::dateOfSystemText(pel::systemDateText()), std::cout, std::cerr);
    case Request::agenda:
      std::cerr << "tavrin: this exchange is not available in this build\n";
      return pel::kUsageErrorStatus;
    case Request::run:
    case Request::help:
    case Request::version:
    case Request::usageError:
      break;
  }
  const pel::Environment environment = pel::processEnvironment(options.argc(), options.argv());
  return pel::runConsoleProgram(
      [&environment](pel::Console& console) { pel::runTavrin(console, environment); });
}
