#include <cstdio>

#include "core/exchange/requested_exchange.h"
#include "core/platform/command_options.h"
#include "core/platform/environment.h"
#include "core/platform/standard_answers.h"
#include "core/platform/standard_descriptors.h"
#include "core/terminal/run_console_program.h"
#include "tavrin/plain_agenda.h"
#include "tavrin/agenda.h"

int main(int argc, char** argv) {
  pel::openClosedStandardDescriptors();
  const pel::CommandOptions options(argc, argv);
  if (const auto status = pel::answerCommandOptionsOnStandardStreams(options, pel::tavrinCommand())) {
    return *status;
  }
  if (const auto status = pel::runRequestedExchange(options, pel::kTavrinProgram, pel::runTavrinAgenda)) return *status;
  const pel::Environment environment = pel::processEnvironment(options.argc(), options.argv());
  return pel::runConsoleProgram({"tavrin", pel::tavrinAdvice}, [&environment](pel::Console& console) {
    pel::runTavrin(console, environment);
  });
}
