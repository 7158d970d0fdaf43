#pragma once

#include <string>
#include <string_view>

#include "core/reminders/reminder_program.h"

namespace pel {

// What every mode but pelmark's screen answers when the reminder file `path` does not exist,
// on two lines, each begun with the program's name: "tavrin: File not found: things" and how
// to make the file. Nothing is created for the user: a name typed wrong must not become an
// empty calendar.
std::string missingReminderFileMessage(std::string_view programName, std::string_view path);
// How to make a missing reminder file: "create it with `: > things`".
std::string missingReminderFileAdvice(std::string_view path);
// "pelmark: the reminder file tolva is not a regular file", with its line end.
std::string notRegularReminderFileMessage(std::string_view programName, std::string_view path);

// `word` as one word for /bin/sh: as it is when it holds nothing the shell would read, else
// in single quotes.
std::string shellWord(std::string_view word);

}  // namespace pel
