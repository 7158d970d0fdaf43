#pragma once

#include <string>
#include <string_view>

#include "core/reminders/reminder_program.h"

namespace pel {

// What the two programs' add-reminder dialog and purge-and-edit routine work with: the
// program's description (its reminder file, its dialogs' texts and the steps one program has
// and the other lacks) and the texts made from the file's name. The dialogs are one routine
// each; a program hands them its book.
struct ReminderBook {
  ReminderProgram program;     // the file, its backup, whether daily lines are kept
  std::string shownName;       // "TOLVA", as messages name the file
  std::string shownBackupName;  // "TOLVA.BAK"; a chosen file's backup as it is spelt

  // The texts made from the file's name; the rest of the dialogs' texts are the program's own
  // (program.dialogs).
  std::string oneTimeHeading;  // " I will add the following to the TOLVA file"
  std::string purgeTitle;      // "                         Purge TOLVA file Routine"
};

// The book of `program` on its reminder file (the program's own, or the one onFile moved it to).
ReminderBook bookOf(const ReminderProgram& program);

}  // namespace pel
