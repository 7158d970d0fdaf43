/*
 * Gathers the settings of one notification pass and runs it. For each setting the command line
 * wins over the configuration, and the pass's own default stays when neither gives one.
 */
#include <ostream>

#include "core/exchange/requested_exchange.h"
#include "core/notify/command_teller.h"
#include "core/notify/desktop_teller.h"
#include "core/notify/notify_pass.h"

namespace pel {

int notifyCommand(const CommandOptions& options, const ReminderProgram& program,
                  const agenda::DayRules& listingsOn, const Configuration& configuration, std::ostream& err) {
  const CommandOptions::NotifyChoices& choices = options.notifyChoices();
  notify::PassRequest request{program, listingsOn, {}};
  // The test asks whether a value is present, so a chosen 0 still counts.
  if (const auto before = choices.before ? choices.before : configuration.notifyBefore)
    request.settings.before = *before;
  if (const auto morning = choices.morning ? choices.morning : configuration.notifyMorning)
    request.settings.morning = *morning;
  // An empty command on the command line hides the configured one and leads to the desktop.
  const std::string command = choices.command.value_or(configuration.notifyCommand.value_or(""));
  const notify::OpenTelling open = [&command, &program]() -> notify::Telling {
    if (!command.empty()) return {notify::commandTeller(command), ""};
    return notify::desktopTelling(program.name);
  };
  return notify::runPass(request, notify::wallMinuteNow(), open, err);
}

}  // namespace pel
