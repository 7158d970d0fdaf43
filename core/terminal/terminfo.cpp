// term.h defines capability names such as `lines` and `columns` as macros, so it stays in
// this file alone.
#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include "core/terminal/detail.h"

namespace pel::terminal::detail {

int terminfoColours() {
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) return -1;
  const int colours = tigetnum("colors");
  del_curterm(cur_term);
  return colours > 0 ? colours : 0;
}

TerminalDescription describeTerminal(const std::string& name) {
  int status = 0;
  if (setupterm(name.c_str(), STDOUT_FILENO, &status) != OK) return TerminalDescription::missing;
  // tigetstr gives (char*)-1 for a name that is not a string capability.
  const char* cursorAddress = tigetstr("cup");
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the library's own mark, compared, never followed
  const bool placesCursor = cursorAddress != nullptr && cursorAddress != reinterpret_cast<const char*>(-1);
  del_curterm(cur_term);
  return placesCursor ? TerminalDescription::usable : TerminalDescription::cannotPlaceCursor;
}

}  // namespace pel::terminal::detail
