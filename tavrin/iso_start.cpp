#include "tavrin/iso_start.h"

#include "core/agenda/agenda_day.h"
#include "core/text/text.h"

namespace pel {

IsoStart isoStartOf(const Environment& environment, int firstYear) {
  const std::string& words = environment.givenWords();
  if (!looksLikeIsoDate(words)) return {};
  const std::optional<CalendarDate> date = isoDateOf(words);
  if (date && date->year >= firstYear && agenda::isAgendaDate(*date)) return {date, {}};
  return {std::nullopt, "\"" + text::shownSafely(words) + "\" is no date: a date written the ISO way is a real day from " +
                            std::to_string(firstYear) + "-01-01 to 9999-12-31, such as 2026-12-25"};
}

}  // namespace pel
