#include "core/dialogs/reminder_book.h"

#include "core/text/text.h"

namespace pel {
namespace {

enum class Program { pelmark, tavrin };

// Both books from one description, so that a text the two programs share is written once and
// every difference stands next to its counterpart.
ReminderBook makeBook(Program program, std::string_view fileName) {
  const bool calendar = program == Program::pelmark;
  ReminderBook book;
  // The screens name the file as they always have, whichever file the user chose.
  const std::string_view ownFile = calendar ? "tolva" : "things";
  book.shownName = text::upperCase(ownFile);
  book.program = onFile(calendar ? kPelmarkProgram : kTavrinProgram, std::string(fileName));
  // A file the user chose is named as it is spelt, so that it can be found by that name.
  book.shownBackupName = book.program.fileName == ownFile ? text::upperCase(book.program.backupFileName)
                                                          : book.program.backupFileName;

  book.periodicLegend = calendar ? "D W M " : "W M ";
  book.monthlyDayQuestion = calendar ? "What day of the month1 do you want to be reminded"
                                     : "What day of the MONTH do you want to be reminded";
  book.yearlyDayQuestionStart = calendar ? "What day of " : "What DAY of ";
  book.oneTimeHeading = " I will add the following to the " + book.shownName + " file";

  book.purgeTitle = text::blanks(25) + "Purge " + book.shownName + (calendar ? " file Routine" : " Routine");
  book.emptyLineAfterTitle = calendar;
  book.hasPurgePass = calendar;
  book.legendDelete = calendar ? " to delete a line " : " to delete a line,";
  book.legendOffersSetAside = calendar;
  book.legendRest =
      calendar ? " to set it aside anything else saves" : " anything else saves the line as it is";
  book.modeQuestion = calendar ? "To edit any line in the file hit the E now, otherwise just hit enter"
                               : "To edit lines enter an E at this time otherwise quit purge";
  book.lineEditQuestion = calendar ? "Hit an E to edit, D to delete this line or just ENTER to retain."
                                   : "Hit an E to edit, D to delete this line";
  return book;
}

}  // namespace

ReminderBook pelmarkBook(std::string_view fileName) { return makeBook(Program::pelmark, fileName); }

ReminderBook tavrinBook(std::string_view fileName) { return makeBook(Program::tavrin, fileName); }

}  // namespace pel
