#pragma once

// No function-like macros: the calls go through the table below, whose members have the
// functions' names.
#define NCURSES_NOMACROS
#include <curses.h>

#include <string>

// The terminfo library's terminal description, declared in term.h, which defines capability
// names such as `lines` as macros and so stays out of every other file.
struct term;

// The ncurses functions and variables the terminal module uses, loaded from the shared library
// the first time a terminal is driven or described. Linked into the programs, ncurses and the
// terminfo library behind it were mapped and relocated at every start, a tenth of a
// command-line mode's whole run, which never draws on a terminal.
namespace pel::terminal::detail {

#define PEL_CURSES_FUNCTIONS(X) \
  X(assume_default_colors)      \
  X(cbreak)                     \
  X(clearok)                    \
  X(curs_set)                   \
  X(define_key)                 \
  X(delscreen)                  \
  X(endwin)                     \
  X(has_colors)                 \
  X(init_pair)                  \
  X(keypad)                     \
  X(mvwadd_wch)                 \
  X(mvwaddnstr)                 \
  X(newterm)                    \
  X(nodelay)                    \
  X(noecho)                     \
  X(nonl)                       \
  X(set_escdelay)               \
  X(set_term)                   \
  X(setcchar)                   \
  X(start_color)                \
  X(tigetnum)                   \
  X(tigetstr)                   \
  X(ungetch)                    \
  X(wattr_set)                  \
  X(werase)                     \
  X(wget_wch)                   \
  X(wmove)                      \
  X(wrefresh)

// Each a pointer to the library's own variable.
#define PEL_CURSES_VARIABLES(X) \
  X(COLORS)                     \
  X(COLOR_PAIRS)                \
  X(COLS)                       \
  X(LINES)                      \
  X(curscr)                     \
  X(stdscr)

struct CursesApi {
#define PEL_CURSES_POINTER(name) decltype(&::name) name = nullptr;
  PEL_CURSES_FUNCTIONS(PEL_CURSES_POINTER)
  PEL_CURSES_VARIABLES(PEL_CURSES_POINTER)
#undef PEL_CURSES_POINTER
  // The terminfo library's own (term.h's types, checked against it where they are loaded).
  int (*setupterm)(const char* name, int fd, int* status) = nullptr;
  int (*del_curterm)(::term* terminal) = nullptr;
  ::term** cur_term = nullptr;
};

// The loaded library, or nullptr when it cannot be loaded (not installed, a name missing);
// loaded once, on the first call.
const CursesApi* cursesLibrary();
// Why it could not be loaded; empty when it was.
const std::string& cursesLoadFailure();

}  // namespace pel::terminal::detail
