#include <ostream>

#include "core/exchange/requested_exchange.h"
#include "core/notify/command_teller.h"
#include "core/notify/desktop_teller.h"
#include "core/notify/notify_pass.h"

namespace pel {

int notifyCommand(const CommandOptions& options, const ReminderProgram& program,
                  const agenda::DayRules& listingsOn, std::ostream& err) {
  const CommandOptions::NotifyChoices& choices = options.notifyChoices();
  notify::PassRequest request{program, listingsOn, {}};
  if (choices.before) request.settings.before = *choices.before;
  if (choices.morning) request.settings.morning = *choices.morning;
  const std::string command = choices.command.value_or("");
  const notify::OpenTelling open = [&command, &program]() -> notify::Telling {
    if (!command.empty()) return {notify::commandTeller(command), ""};
    return notify::desktopTelling(program.name);
  };
  return notify::runPass(request, notify::wallMinuteNow(), open, err);
}

}  // namespace pel
