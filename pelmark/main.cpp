#include <iostream>
#include <string>

#include "core/ical/ical_exchange.h"
#include "core/platform/command_options.h"
#include "core/platform/environment.h"
#include "core/platform/standard_descriptors.h"
#include "core/sync/sync_command.h"
#include "core/terminal/run_console_program.h"
#include "pelmark/pelmark.h"
#include "pelmark/start_text.h"

namespace {

constexpr int kBadCommandLine = 2;
constexpr int kUnusableClock = 1;

// The words as typed, for the complaint: the program itself sees them upper-cased.
std::string typedWords(int argc, const char* const* argv) {
  std::string words;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) words += ' ';
    words += argv[i];
  }
  return words;
}

}  // namespace

int main(int argc, char** argv) {
  pel::openClosedStandardDescriptors();
  const pel::CommandOptions options(argc, argv);
  if (const auto status = pel::answerCommandOptions(options, pel::pelmarkCommand(), std::cout, std::cerr)) {
    return *status;
  }
  using Request = pel::CommandOptions::Request;
  switch (options.request()) {
    // The exchanges run instead of the screen; each reaches the reminder file through its own
    // module.
    case Request::exportIcs:
      return pel::ical::exportIcsCommand(pel::kPelmarkProgram, options.exchangePath(), std::cout, std::cerr);
    case Request::importIcs:
      return pel::ical::importIcsCommand(pel::kPelmarkProgram, options.exchangePath(), pel::ical::dateOfSystemText(pel::systemDateText()), std::cin,
                                         std::cout, std::cerr);
    case Request::sync:
      return pel::syncCommand(pel::kPelmarkProgram, options.exchangePath(),
                              pel::ical::dateOfSystemText(pel::systemDateText()), std::cout, std::cerr);
    case Request::agenda:
      std::cerr << "pelmark: this exchange is not available in this build\n";
      return pel::kUsageErrorStatus;
    case Request::run:
    case Request::help:
    case Request::version:
    case Request::usageError:
      break;
  }
  const pel::Environment environment = pel::processEnvironment(options.argc(), options.argv());
  // Checked before the terminal is touched, so the complaints stay readable.
  if (!pel::systemDateAccepted(environment)) {
    std::cerr << pel::refusedSystemDateMessage(environment.systemDateText) << '\n';
    return kUnusableClock;
  }
  if (!pel::startTextAccepted(environment)) {
    std::cerr << pel::refusedStartTextMessage(typedWords(options.argc(), options.argv())) << '\n';
    return kBadCommandLine;
  }
  return pel::runConsoleProgram(
      [&environment](pel::Console& console) { pel::runPelmark(console, environment); });
}
