#pragma once

#include <string>
#include <string_view>

#include "core/command_line/environment.h"

namespace pel {

// Whether the command-line date, if any, is one the program can start on.
bool startTextAccepted(const Environment& environment);

// The complaint for a command-line date that is not a date, naming the accepted forms.
std::string refusedStartTextMessage(std::string_view typed);

// Whether the system clock's date is one the calendar covers: today is needed for the grids'
// marks and the T key whatever date the run starts on.
bool systemDateAccepted(const Environment& environment);

// The complaint for a system clock outside the calendar's years.
std::string refusedSystemDateMessage(std::string_view systemDateText);

}  // namespace pel
