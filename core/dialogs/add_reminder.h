#pragma once

#include <string>

#include "core/calendar/calendar.h"
#include "core/console/console.h"
#include "core/dialogs/reminder_book.h"
#include "core/errors/runtime_error.h"

namespace pel {

// The add-reminder dialog for the given date: at most one line appended to book.program.fileName. On
// return rows 16-25 are cleared, the whole screen is the scrolling window, the colour is 7.
//
// An answer that names no weekday or month (found nowhere in its lookup string, or a month
// number below 1 or beyond any position) ends the dialog like NONE, writing nothing.
//
// When the confirmed line cannot be appended (disk full, read-only file), the dialog still
// finishes its closing and then throws LineNotAdded: a RuntimeError with the append's number
// and system error whose what() reads, for instance,
// "Disk full: tolva (No space left on device); not added: 0305 1991 Dentist".
// Any other RuntimeError (a month outside 1-12, a console error) passes unchanged.
void addReminder(Console& console, const MonthTable& table, const ReminderBook& book, int day, int month,
                 int year);

// A confirmed reminder line that could not be written to the reminder file.
class LineNotAdded : public RuntimeError {
 public:
  LineNotAdded(const RuntimeError& cause, std::string line);

  const char* what() const noexcept override { return whole_.c_str(); }
  // The composed line that the file does not hold.
  const std::string& line() const noexcept { return line_; }

 private:
  std::string line_;
  std::string whole_;
};

}  // namespace pel
