/*
 * Turns command-line words that look like an ISO date into tavrin's start date, or into the
 * refusal to show.
 */
#include "tavrin/iso_start.h"

#include "tavrin/plain_agenda.h"

namespace pel {

IsoStart isoStartOf(const Environment& environment) {
  const std::string& words = environment.givenWords();
  // With both members empty, startAgenda goes on to read the text in tavrin's own way.
  if (!looksLikeIsoDate(words)) return {};
  const CommandLineDateReading reading =
      readCommandLineDate(words, environment.systemDate.date(), kTavrinDays, "tavrin");
  if (!reading.date) return {std::nullopt, reading.refusal};
  const CivilDate& date = *reading.date;
  return {CalendarDate{static_cast<std::int16_t>(date.year), static_cast<std::int16_t>(date.month),
                       static_cast<std::int16_t>(date.day)},
          {}};
}

}  // namespace pel
