#include <unistd.h>

#include "core/terminal/curses_api.h"
#include "core/terminal/detail.h"

namespace pel::terminal::detail {

int terminfoColours() {
  const CursesApi* const nc = cursesLibrary();
  if (nc == nullptr) return -1;
  int status = 0;
  if (nc->setupterm(nullptr, STDOUT_FILENO, &status) != OK) return -1;
  const int colours = nc->tigetnum("colors");
  nc->del_curterm(*nc->cur_term);
  return colours > 0 ? colours : 0;
}

TerminalDescription describeTerminal(const std::string& name) {
  const CursesApi* const nc = cursesLibrary();
  if (nc == nullptr) return TerminalDescription::missing;
  int status = 0;
  if (nc->setupterm(name.c_str(), STDOUT_FILENO, &status) != OK) return TerminalDescription::missing;
  // tigetstr gives (char*)-1 for a name that is not a string capability.
  const char* cursorAddress = nc->tigetstr("cup");
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the library's own mark, compared, never followed
  const bool placesCursor = cursorAddress != nullptr && cursorAddress != reinterpret_cast<const char*>(-1);
  nc->del_curterm(*nc->cur_term);
  return placesCursor ? TerminalDescription::usable : TerminalDescription::cannotPlaceCursor;
}

}  // namespace pel::terminal::detail
