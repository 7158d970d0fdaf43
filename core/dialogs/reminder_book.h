#pragma once

#include <string>

namespace pel {

// What differs between the two programs' add-reminder dialog and purge-and-edit routine:
// the reminder file, its texts and the steps one program has and the other lacks.
struct ReminderBook {
  std::string fileName;        // "tolva"
  std::string backupFileName;  // "tolva.bak"
  // Add-reminder dialog.
  bool offersDaily = true;
  std::string periodicLegend;       // "D W M "
  std::string monthlyDayQuestion;   // "What day of the month1 do you want to be reminded"
  std::string yearlyDayQuestionStart;  // "What day of "
  std::string oneTimeHeading;       // " I will add the following to the TOLVA file"
  // Purge and edit.
  std::string purgeTitle;
  bool emptyLineAfterTitle = true;
  bool hasPurgePass = true;  // asks the periodic question and purges unless editing
  std::string legendDelete;  // " to delete a line " / " to delete a line,"
  std::string legendRest;    // "S" part and the rest, see the routine
  std::string modeQuestion;
  std::string lineEditQuestion;
};

const ReminderBook& pelmarkBook();
const ReminderBook& tavrinBook();

}  // namespace pel
