#include "core/console/console.h"
#include "core/console/keys.h"
#include "core/terminal/run_console_program.h"

// Placeholder until the program's loop exists: opens the console and ends on a key.
int main() {
  return pel::runConsoleProgram([](pel::Console& console) {
    console.printLine("Press a key");
    console.readKey();
  });
}
