#pragma once

#include <exception>
#include <string>

#include "core/calendar/calendar.h"
#include "core/console/console.h"
#include "core/platform/environment.h"
#include "tavrin/agenda_state.h"

namespace pel {

// Today's date from the system date text "mm-dd-yyyy".
CalendarDate todayOfSystemDate(const std::string& systemDateText);

// The agenda's start-up: today's date from the system date text "mm-dd-yyyy", which is also
// the first selected date, changed by the command-line text when there is one.
AgendaState startAgenda(Console& console, const Environment& environment);

// The whole agenda: start-up, then a summary pass and the menu, over and over, until E or Q.
// Run-time errors are not caught here: they end the program with their message (a missing
// reminder file ends it after the first header, with error 53).
void runTavrin(Console& console, const Environment& environment);

// What to add to the message of an error that ended the agenda: how to make a missing
// reminder file ("create it with `: > things`"), nothing for other errors.
std::string tavrinAdvice(const std::exception& error, const std::string& fileName);

}  // namespace pel
