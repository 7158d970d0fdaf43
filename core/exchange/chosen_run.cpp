/*
 * Settles what a run works with before it starts: the configuration is read first, since the
 * choice of the file depends on it, and links are followed last. Each early return carries a
 * status and no run, so a caller goes on only when the run holds a value.
 */
#include "core/exchange/chosen_run.h"

#include <cstdio>
#include <iostream>

#include "core/errors/exit_status.h"
#include "core/exchange/requested_exchange.h"
#include "core/reminders/reminder_file.h"

namespace pel {

RunOrStatus chooseRun(const CommandOptions& options, const ReminderProgram& program,
                      std::span<const std::string_view> reminderFileKeys) {
  ChosenRun run;
  try {
    run.configuration = readConfiguration(configurationPath(), reminderFileKeys);
  } catch (const ConfigurationError& error) {
    std::fprintf(stderr, "%s: %s\n", program.name.c_str(), error.what());
    return {std::nullopt, exit_status::kNotRun};
  }
  const ReminderFileChoice choice = chooseReminderFile(options.reminderFile(), program, run.configuration);
  if (options.request() == CommandOptions::Request::where) {
    const std::string text = whereText(choice);
    // A full disk may show only when the buffer is flushed, so both results count.
    const bool written =
        std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
    return {std::nullopt, written ? exit_status::kSucceeded : exit_status::kFailed};
  }
  // The chosen file as the one real file a link names: every companion lies beside it.
  const std::optional<ReminderProgram> onRealFile = programOnRealFile(program, onFile(program, choice.path).fileName, std::cerr);
  // programOnRealFile has already told the reason on standard error.
  if (!onRealFile) return {std::nullopt, exit_status::kFailed};
  run.program = *onRealFile;
  return {run, exit_status::kSucceeded};
}

}  // namespace pel
