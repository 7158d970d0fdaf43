#pragma once

#include "core/command_line/environment.h"
#include "core/console/console.h"
#include "core/reminders/reminder_program.h"
#include "programs/program_descriptions.h"

namespace pel {

// The whole calendar tool: start-up on the command-line date (or the system date), the main
// screen and its keys with the one recovery point for run-time errors, and the sign-off.
// Works on `program`'s reminder file. Returns when the user quits. InputEnded passes through (the run ends
// with the last screen). When the reminder file is missing and cannot be created the run cannot go on: that
// failure leaves as a std::runtime_error that is not a RuntimeError.
void runPelmark(Console& console, const Environment& environment,
                const ReminderProgram& program = kPelmarkProgram);

}  // namespace pel
