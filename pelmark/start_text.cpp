#include "pelmark/start_text.h"

#include "core/errors/runtime_error.h"
#include "pelmark/pelmark_state.h"

namespace pel {

bool startTextAccepted(const Environment& environment) {
  if (environment.commandLineText.empty()) return true;
  try {
    daySerialOfText(environment.commandLineText, yearOfSystemDate(environment.systemDateText));
  } catch (const RuntimeError&) {
    return false;
  }
  return true;
}

std::string refusedStartTextMessage(std::string_view typed) {
  return "pelmark: \"" + std::string(typed) +
         "\" is not a date; use m/d/yyyy, m-d-yy, m/d, \"NOV 5, 1990\" or \"5 NOV 1990\", from 1/1/1753 to "
         "12/31/2078";
}

}  // namespace pel
