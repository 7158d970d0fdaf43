#pragma once

#include <string_view>

namespace pel {

// What differs between the two programs where their reminder file meets the outside world
// (an iCalendar exchange, a sync, a plain agenda): the file (the current folder's unless
// the user names another, see ProgramOnFile), the program's own name for
// messages, and whether the program keeps daily lines at all (tavrin neither lists nor
// writes them).
struct ReminderProgram {
  std::string_view name;            // "pelmark"
  std::string_view fileName;        // "tolva"
  std::string_view backupFileName;  // "tolva.bak"
  bool keepsDailyLines = true;
  std::string_view fileVariable;  // "PELMARK_FILE", naming another reminder file
};

inline constexpr ReminderProgram kPelmarkProgram{"pelmark", "tolva", "tolva.bak", true, "PELMARK_FILE"};
inline constexpr ReminderProgram kTavrinProgram{"tavrin", "things", "things.bak", false, "TAVRIN_FILE"};

}  // namespace pel
