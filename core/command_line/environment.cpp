/*
 * Builds what a run takes from outside: today's date from the system clock and the words of the
 * command line. processEnvironment gathers both into an Environment. Date words can then go
 * through readCommandLineDate, which gives a date or a refusal, and the two takeCommandLineDate
 * functions store an accepted date back as commandLineText, in one fixed wording.
 */
#include "core/command_line/environment.h"

#include <time.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

#include "core/calendar/calendar.h"
#include "core/errors/runtime_error.h"
#include "core/text/text.h"

namespace pel {

SystemDate readSystemDate() {
  // time() and localtime_r() are what a fake clock (faketime) and the TZ variable reach.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (now == static_cast<std::time_t>(-1) || ::localtime_r(&now, &local) == nullptr) {
    throw RuntimeError(error_number::kDeviceIoError, "the system clock cannot be read", errno);
  }
  char text[32];
  // tm_mon counts from 0 and tm_year from 1900, so month 0, day 20, year 127 gives "01-20-2027".
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
  return text;
}

std::string commandLineText(int argc, const char* const* argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  // Arguments made only of blanks count as no words at all.
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  // Scripts write dates the ISO way, as the agenda prints them: such a date is given to the
  // program in words it reads as that very date.
  if (const auto iso = isoDateOf(line)) return dayMonthYearText(*iso);
  return text::upperCase(std::string_view(line).substr(first));
}

Environment processEnvironment(int argc, const char* const* argv) {
  std::string words;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) words += ' ';
    words += argv[i];
  }
  // The lambda captures nothing, so the clock stays usable in any copy of the Environment.
  return Environment{readSystemDate(), commandLineText(argc, argv), [] { return readSystemDate(); },
                     std::move(words)};
}

// Has three outcomes: blank words leave both fields empty, an accepted date leaves the refusal
// empty, and a refusal comes without a date. Callers can therefore test either field alone.
CommandLineDateReading readCommandLineDate(std::string_view typedWords, const CivilDate& today,
                                           const DateRange& dates, std::string_view programName) {
  if (typedWords.find_first_not_of(" \t") == std::string_view::npos) return {};
  const std::optional<CivilDate> date = commandLineDate(typedWords, today);
  const std::string typed = "\"" + text::shownSafely(typedWords) + "\"";
  if (!date)
    return {std::nullopt, std::string(programName) + ": " + typed + " is not a date; write " +
                              std::string(kCommandLineDateForms)};
  if (!dates.holds(*date)) {
    return {std::nullopt, std::string(programName) + ": " + typed +
                              " lies outside the days it can compute, " + dates.text()};
  }
  return {date, ""};
}

// On a refusal, or for blank words, the environment is left untouched; a null result means the run
// may go on, not that a date was given.
std::optional<std::string> takeCommandLineDate(Environment& environment, std::string_view typedWords,
                                               const DateRange& dates, std::string_view programName) {
  const CommandLineDateReading reading =
      readCommandLineDate(typedWords, environment.systemDate.date(), dates, programName);
  if (!reading.refusal.empty()) return reading.refusal;
  if (reading.date) {
    const CivilDate& date = *reading.date;
    environment.commandLineText = dayMonthYearText(CalendarDate{static_cast<std::int16_t>(date.year),
                                                                static_cast<std::int16_t>(date.month),
                                                                static_cast<std::int16_t>(date.day)});
  }
  return std::nullopt;
}

void takeCommandLineDateWithin(Environment& environment, std::string_view typedWords,
                               const DateRange& dates) {
  const CommandLineDateReading reading =
      readCommandLineDate(typedWords, environment.systemDate.date(), dates, "");
  // The first reading has already accepted these words against the same today and range, so this
  // call has no refusal to return and its result is dropped. The empty program name would appear
  // only in a refusal's text, which is never shown.
  if (reading.date) takeCommandLineDate(environment, typedWords, dates, "");
}

}  // namespace pel
