#pragma once

#include <exception>
#include <string>

#include "core/calendar/calendar.h"
#include "core/command_line/environment.h"
#include "core/console/console.h"
#include "programs/program_descriptions.h"
#include "tavrin/agenda_state.h"

namespace pel {

// The command line's words for the screen's start date: tavrin's own reading of them stands
// wherever it finds a date in them; words it finds nothing in ("tomorrow", "friday") are read
// as the command line's one grammar reads them, within the days tavrin computes, and become
// the words of that date. Anything else stays as typed, for the reading to leave today as it is.
void takeDateWordsTheReadingFindsNothingIn(Environment& environment, std::string_view typedWords,
                                           const DateRange& dates);

// The agenda's start-up: today's date from the system date text "mm-dd-yyyy", which is also
// the first selected date, changed by the command-line text when there is one.
AgendaState startAgenda(Console& console, const Environment& environment);

// The whole agenda: start-up, then a summary pass and the menu, over and over, until E or Q.
// Run-time errors are not caught here: they end the program with their message (a missing
// reminder file ends it after the first header, with error 53).
void runTavrin(Console& console, const Environment& environment,
               const ReminderProgram& program = kTavrinProgram);

// What to add to the message of an error that ended the agenda: how to make a missing
// reminder file ("create it with `: > things`"), nothing for other errors.
std::string tavrinAdvice(const std::exception& error, const std::string& fileName);

}  // namespace pel
