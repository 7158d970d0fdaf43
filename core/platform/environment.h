#pragma once

#include <functional>
#include <string>

namespace pel {

// What a program run takes from outside besides the keyboard: the seam through which tests
// fix "today" and the command line.
struct Environment {
  std::string systemDateText;   // "mm-dd-yyyy", read once at start-up
  std::string commandLineText;  // leading blanks removed, a-z upper-cased; "" when empty
  // Reads the clock again, for routines that want the date of the moment they run (a program
  // left open past midnight); when empty, the date stays systemDateText.
  std::function<std::string()> clock = {};
  // The reminder file the user chose; "" for the program's own file in the current folder.
  std::string reminderFile = {};
  // The words after the program name as they were given, joined by blanks; "" when the
  // program was started otherwise (by a test), where commandLineText holds them.
  std::string commandLineWords = {};

  // The command line as given: commandLineWords, else commandLineText.
  const std::string& givenWords() const { return commandLineWords.empty() ? commandLineText : commandLineWords; }

  std::string dateTextNow() const { return clock ? clock() : systemDateText; }
};

// Today's local date from the system clock as "mm-dd-yyyy".
std::string systemDateText();
// The words after the program name joined by blanks, leading blanks removed, a-z upper-cased;
// an ISO date ("2027-01-20") becomes "20 JANUARY 2027", which both programs read as that date.
std::string commandLineText(int argc, const char* const* argv);
Environment processEnvironment(int argc, const char* const* argv);

}  // namespace pel
