#pragma once

#include <string>
#include <string_view>

#include "core/reminders/reminder_program.h"

namespace pel {

// What differs between the two programs' add-reminder dialog and purge-and-edit routine:
// the reminder file, its texts and the steps one program has and the other lacks. The
// dialogs are one routine each; a program hands them its book.
struct ReminderBook {
  ReminderProgram program;     // the file, its backup, whether daily lines are kept
  std::string shownName;       // "TOLVA", as messages name the file
  std::string shownBackupName;  // "TOLVA.BAK"; a chosen file's backup as it is spelt

  // Add-reminder dialog.
  std::string periodicLegend;          // "D W M "
  std::string monthlyDayQuestion;      // "What day of the month1 do you want to be reminded"
  std::string yearlyDayQuestionStart;  // "What day of "
  std::string oneTimeHeading;          // " I will add the following to the TOLVA file"

  // Purge and edit.
  std::string purgeTitle;  // "                         Purge TOLVA file Routine"
  bool emptyLineAfterTitle = true;
  bool hasPurgePass = true;          // asks the periodic question and purges unless editing
  std::string legendDelete;          // " to delete a line "
  bool legendOffersSetAside = true;  // the legend's "S" in colour 2
  std::string legendRest;            // " to set it aside anything else saves"
  std::string modeQuestion;          // "To edit any line in the file hit the E now, ..."
  std::string lineEditQuestion;      // "Hit an E to edit, D to delete this line or ..."
};

// The book of `program` on its reminder file (the program's own, or the one onFile moved it to).
ReminderBook bookOf(const ReminderProgram& program);

}  // namespace pel
