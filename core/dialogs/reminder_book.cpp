#include "core/dialogs/reminder_book.h"

#include "core/text/text.h"

namespace pel {

// What the two programs' books share is written here once; what differs comes with the
// program's description.
ReminderBook bookOf(const ReminderProgram& program) {
  ReminderBook book;
  book.program = program;
  // The screens name the file as they always have, whichever file the user chose.
  book.shownName = text::upperCase(program.ownFileName);
  // A file the user chose is named as it is spelt, so that it can be found by that name.
  book.shownBackupName = program.fileName == program.ownFileName ? text::upperCase(program.backupFileName)
                                                                 : program.backupFileName;

  book.oneTimeHeading = " I will add the following to the " + book.shownName + " file";

  book.purgeTitle = text::blanks(25) + "Purge " + book.shownName + std::string(program.dialogs.purgeTitleEnd);
  return book;
}

}  // namespace pel
