/*
 * Settles whatever can end the program before the console opens: closed descriptors, options that
 * are answered on their own, the choice of a run, an exchange or plain agenda, unwritable outputs
 * and a refused ISO date. Each step either yields an exit status, which main returns at once, or
 * leaves the next step to go on. Only a run that gets past them all reaches the screen, with the
 * environment prepared here.
 */
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "core/command_line/command_options.h"
#include "core/command_line/environment.h"
#include "core/command_line/standard_answers.h"
#include "core/errors/exit_status.h"
#include "core/exchange/chosen_run.h"
#include "core/exchange/requested_exchange.h"
#include "core/process/standard_descriptors.h"
#include "core/reminders/reminder_file.h"
#include "core/terminal/run_console_program.h"
#include "programs/program_descriptions.h"
#include "tavrin/agenda.h"
#include "tavrin/iso_start.h"
#include "tavrin/plain_agenda.h"

namespace {
// The command-line modes' view of the program: its agenda, its rules of a day, its days.
const pel::ProgramModes kTavrinModes{pel::runTavrinAgenda, pel::tavrinListingsOn, pel::kTavrinDays};
}  // namespace

int main(int argc, char** argv) {
  // Comes first because a file opened while descriptor 0, 1 or 2 is free would take that number
  // and receive text meant for a standard stream.
  const pel::ClosedStandardDescriptors closed = pel::openClosedStandardDescriptors();
  const pel::CommandOptions options(argc, argv);
  if (const auto status = pel::answerCommandOptionsOnStandardStreams(options, pel::kTavrinProgram, closed)) {
    return *status;
  }
  const pel::RunOrStatus chosen = pel::chooseRun(options, pel::kTavrinProgram, pel::kConfiguredReminderFiles);
  if (!chosen.run) return chosen.status;
  // Refers into chosen, so chosen has to outlive both lambdas below, which hold this reference.
  const pel::ReminderProgram& program = chosen.run->program;
  if (const auto status =
          pel::runRequestedExchangeOrAgenda(options, program, kTavrinModes, closed, chosen.run->configuration))
    return *status;
  // The screen's last text goes to standard output too.
  if (const auto status = pel::refuseUnwritableOutputs(program, closed, true)) return *status;
  pel::Environment environment = pel::processEnvironment(options.argc(), options.argv());
  // Only the refusal counts here, and it is looked for before the next step is given the
  // environment to change.
  if (const pel::IsoStart iso = pel::isoStartOf(environment); !iso.problem.empty()) {
    std::fprintf(stderr, "%s\n", iso.problem.c_str());
    return pel::exit_status::kNotRun;
  }
  const std::string words = options.typedWords();
  pel::takeDateWordsTheReadingFindsNothingIn(environment, words, pel::kTavrinDays);
  const auto advice = [&program](const std::exception& error) {
    return pel::tavrinAdvice(error, program.fileName);
  };
  return pel::runConsoleProgram({program.name, advice}, [&environment, &program](pel::Console& console) {
    pel::runTavrin(console, environment, program);
  });
}
