#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "core/reminders/reminder_program.h"

namespace pel {

// A line of the file that does not read as a reminder, with its number from 1.
struct OddLine {
  std::size_t number = 0;
  std::string why;
};
// The lines that no rule can make due as written: a date key that is not four digits, a kind
// field that is neither a year nor a kind code, a one-time date that is no real date, a
// weekday past Saturday, a day of the month past the 31st, a yearly day that no year has. The
// lines that set a reminder aside or mark it for deletion are the user's, and pass.
std::vector<OddLine> oddLines(const std::vector<std::string>& lines);

// The editor's command as words, run without a shell: $VISUAL, else $EDITOR, else vi, split at
// blanks (so "emacs -nw" works), the file's name added as the last word.
std::vector<std::string> editorCommand(const char* visual, const char* editor, const std::string& path);

// --edit: the reminder file in the user's editor, with the writers' lock held all the while (a
// sync or an add waits, then says the file is busy) and after a backup made as the purge makes
// it. When the editor ends, every line that does not read as a reminder is listed with its
// number. An editor that fails or cannot be started is told, with where the backup lies.
// Returns 0, 1 when the editor failed or odd lines are left, 2 when the file could not be
// locked or backed up (nothing was run then).
int editReminderFile(const ReminderProgram& program, std::ostream& out, std::ostream& err);

}  // namespace pel
