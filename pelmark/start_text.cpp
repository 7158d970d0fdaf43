/*
 * Decides whether a run can start on its command-line date and on the system clock's date, and
 * words the complaint for each. Both checks convert the date to a day serial and drop the number:
 * a RuntimeError from the conversion is the refusal, and any other exception goes on to the
 * caller.
 */
#include "pelmark/start_text.h"

#include "core/errors/runtime_error.h"
#include "core/text/text.h"
#include "pelmark/pelmark_state.h"

namespace pel {

namespace {

bool namesADate(const std::string& text, const Environment& environment) {
  try {
    // The system date's year serves forms that name none, so 11/5 means that day of the current
    // year.
    daySerialOfText(text, static_cast<int>(environment.systemDate.date().year));
  } catch (const RuntimeError&) {
    return false;
  }
  return true;
}

}  // namespace

bool startTextAccepted(const Environment& environment) {
  return environment.commandLineText.empty() || namesADate(environment.commandLineText, environment);
}

std::string refusedStartTextMessage(std::string_view typed) {
  return "pelmark: \"" + text::shownSafely(typed) +
         "\" is not a date; use m/d/yyyy, m-d-yy, m/d, \"NOV 5, 1990\", \"5 NOV 1990\" or 1990-11-05, from "
         "1/1/1753 "
         "to 12/31/2078, or today, tomorrow, yesterday, +N or -N days, or a weekday (friday, fri)";
}

bool systemDateAccepted(const Environment& environment) {
  const CivilDate& today = environment.systemDate.date();
  try {
    daySerialOfDate(static_cast<int>(today.year), today.month, today.day);
  } catch (const RuntimeError&) {
    return false;
  }
  return true;
}

std::string refusedSystemDateMessage(std::string_view systemDateText) {
  return "pelmark: the system date " + text::shownSafely(systemDateText) +
         " lies outside the years the calendar covers, 1/1/1753 to 12/31/2078";
}

}  // namespace pel
