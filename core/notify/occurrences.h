#pragma once

#include <string>
#include <vector>

#include "core/agenda/agenda_day.h"
#include "core/notify/told_record.h"

namespace pel::notify {

// The day of the agenda a wall-clock day is (days from 1 January 1970).
agenda::Day agendaDayOf(long long day);

// Every occurrence of the reminder file's records on `days`, as the program's `rules` list
// them there, in file order within each day: each record's whole line is its identity, and
// identical lines due at the same date and time are numbered 1, 2, ... in file order. The file is
// read once (in parts at once when it is large), and only the records due on one of the days are
// made whole and kept. A read failure is a RuntimeError.
std::vector<Occurrence> occurrencesOn(const std::string& path, const std::vector<agenda::Day>& days,
                                      const agenda::DayRules& rules, bool keepDaily);

}  // namespace pel::notify
