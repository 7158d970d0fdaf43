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

}  // namespace pel::terminal::detail
