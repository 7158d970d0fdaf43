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
#include "pelmark/pelmark.h"
#include "pelmark/plain_agenda.h"
#include "pelmark/start_text.h"
#include "programs/program_descriptions.h"

namespace {
// The command-line modes' view of the program: its agenda, its rules of a day, its days.
const pel::ProgramModes kPelmarkModes{pel::runPelmarkAgenda, pel::pelmarkListingsOn, pel::kPelmarkDays};
}  // namespace

int main(int argc, char** argv) {
  const pel::ClosedStandardDescriptors closed = pel::openClosedStandardDescriptors();
  const pel::CommandOptions options(argc, argv);
  if (const auto status = pel::answerCommandOptionsOnStandardStreams(options, pel::kPelmarkProgram, closed)) {
    return *status;
  }
  const pel::RunOrStatus chosen =
      pel::chooseRun(options, pel::kPelmarkProgram, pel::kConfiguredReminderFiles);
  if (!chosen.run) return chosen.status;
  const pel::ReminderProgram& program = chosen.run->program;
  if (const auto status =
          pel::runRequestedExchangeOrAgenda(options, program, kPelmarkModes, closed, chosen.run->configuration))
    return *status;
  // The screen's last text goes to standard output too.
  if (const auto status = pel::refuseUnwritableOutputs(program, closed, true)) return *status;
  pel::Environment environment = pel::processEnvironment(options.argc(), options.argv());
  // The command line's one grammar (tomorrow, +7, friday, ISO dates); what it does not read
  // as a day of the calendar goes on to the start text's own reading and its refusal.
  pel::takeCommandLineDateWithin(environment, options.typedWords(), pel::kPelmarkDays);
  // Checked before the terminal is touched, so the complaints stay readable.
  if (!pel::systemDateAccepted(environment)) {
    std::fprintf(stderr, "%s\n", pel::refusedSystemDateMessage(environment.systemDate.text()).c_str());
    return pel::exit_status::kFailed;
  }
  if (!pel::startTextAccepted(environment)) {
    std::fprintf(stderr, "%s\n",
                 pel::refusedStartTextMessage(options.typedWords()).c_str());
    return pel::exit_status::kNotRun;
  }
  return pel::runConsoleProgram({program.name}, [&environment, &program](pel::Console& console) {
    pel::runPelmark(console, environment, program);
  });
}
