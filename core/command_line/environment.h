#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/calendar/calendar.h"

namespace pel {

// What a program run takes from outside besides the keyboard: the seam through which tests
// fix "today" and the command line.
struct Environment {
  SystemDate systemDate;        // "mm-dd-yyyy", read once at start-up
  std::string commandLineText;  // leading blanks removed, a-z upper-cased; "" when empty
  // Reads the clock again, for routines that want the date of the moment they run (a program
  // left open past midnight); when empty, the date stays systemDate.
  std::function<SystemDate()> clock = {};
  // The words after the program name as they were given, joined by blanks; "" when the
  // program was started otherwise (by a test), where commandLineText holds them.
  std::string commandLineWords = {};

  // The command line as given: commandLineWords, else commandLineText.
  const std::string& givenWords() const {
    return commandLineWords.empty() ? commandLineText : commandLineWords;
  }

  SystemDate systemDateNow() const { return clock ? clock() : systemDate; }
};

// Today's local date from the system clock, "mm-dd-yyyy": the one place the clock is read.
SystemDate readSystemDate();
// The words after the program name joined by blanks, leading blanks removed, a-z upper-cased;
// an ISO date ("2027-01-20") becomes "20 JANUARY 2027", which both programs read as that date.
std::string commandLineText(int argc, const char* const* argv);
Environment processEnvironment(int argc, const char* const* argv);

// A date the command line gave, or the sentence that refuses the words.
struct CommandLineDateReading {
  std::optional<CivilDate> date;  // nothing for empty words, and with a refusal
  std::string refusal;            // "pelmark: \"0099-12-31\" lies outside the days it can compute, ..."
};
CommandLineDateReading readCommandLineDate(std::string_view typedWords, const CivilDate& today,
                                           const DateRange& dates, std::string_view programName);

// Reads the typed date words in the command line's one grammar (commandLineDate: ISO dates,
// month first, month names, today, tomorrow, yesterday, +N, -N, weekday names) against the
// environment's today; a date within `dates` becomes the environment's commandLineText, in the
// words both programs read as that very date. Otherwise gives the refusal to print, naming the
// forms that are accepted or the days the program can compute. Empty words leave today.
std::optional<std::string> takeCommandLineDate(Environment& environment, std::string_view typedWords,
                                               const DateRange& dates, std::string_view programName);
// The same without a refusal: words that name no date within `dates` leave the environment as
// it is, for the program's own reading to judge.
void takeCommandLineDateWithin(Environment& environment, std::string_view typedWords, const DateRange& dates);

}  // namespace pel
