#include "core/exchange/chosen_run.h"

#include <cstdio>

namespace pel {

RunOrStatus chooseRun(const CommandOptions& options, const ReminderProgram& program) {
  ChosenRun run;
  try {
    run.configuration = readConfiguration(configurationPath());
  } catch (const ConfigurationError& error) {
    std::fprintf(stderr, "%s: %s\n", program.name.c_str(), error.what());
    return {std::nullopt, kUsageErrorStatus};
  }
  const ReminderFileChoice choice = chooseReminderFile(options.reminderFile(), program, run.configuration);
  if (options.request() == CommandOptions::Request::where) {
    const std::string text = whereText(choice);
    const bool written =
        std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
    return {std::nullopt, written ? 0 : 1};
  }
  run.program = onFile(program, choice.path);
  return {run, 0};
}

}  // namespace pel
