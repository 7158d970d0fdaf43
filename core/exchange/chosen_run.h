#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "core/command_line/command_options.h"
#include "core/command_line/configuration.h"
#include "core/errors/exit_status.h"
#include "core/reminders/reminder_program.h"

namespace pel {

// What a run works with once its command line is read: the configuration and the program on
// its chosen reminder file (chooseReminderFile), the one real file a link to it names.
struct ChosenRun {
  Configuration configuration;
  ReminderProgram program;
};

// The run `options` ask of `program`, with the configuration read for the programs'
// `reminderFileKeys` (readConfiguration); or, instead, the exit status after answering --where on
// standard output or a configuration that cannot be read on standard error (status 2), or a
// reminder file refused as programOnRealFile refuses it, before any reminder file is touched.
struct RunOrStatus {
  std::optional<ChosenRun> run;
  int status = exit_status::kSucceeded;
};
RunOrStatus chooseRun(const CommandOptions& options, const ReminderProgram& program,
                      std::span<const std::string_view> reminderFileKeys);

}  // namespace pel
