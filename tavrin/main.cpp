#include "core/platform/environment.h"
#include "core/terminal/run_console_program.h"
#include "tavrin/agenda.h"

int main(int argc, char** argv) {
  const pel::Environment environment = pel::processEnvironment(argc, argv);
  return pel::runConsoleProgram(
      [&environment](pel::Console& console) { pel::runTavrin(console, environment); });
}
