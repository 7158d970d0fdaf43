#include <cstdio>

#include "core/platform/command_options.h"
#include "core/platform/standard_answers.h"
#include "core/platform/environment.h"
#include "core/terminal/run_console_program.h"
#include "tavrin/agenda.h"

int main(int argc, char** argv) {
  const pel::CommandOptions options(argc, argv);
  if (const auto status = pel::answerCommandOptionsOnStandardStreams(options, pel::tavrinCommand())) {
    return *status;
  }
  const pel::Environment environment = pel::processEnvironment(options.argc(), options.argv());
  return pel::runConsoleProgram(
      [&environment](pel::Console& console) { pel::runTavrin(console, environment); });
}
