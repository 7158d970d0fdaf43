#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>

#include "core/files/text_file.h"
#include "core/process/signal_death.h"
#include "core/terminal/curses_api.h"
#include "core/terminal/detail.h"
#include "core/terminal/terminal.h"
#include "core/text/glyphs.h"

namespace pel::terminal {
namespace {

constexpr std::string_view kTooSmallNotice = "Terminal is smaller than 80x25: enlarge it";
// Every signal sent from outside whose default action ends the program. SIGXFSZ is not among
// them (the file writes ignore it and report the size limit themselves), nor SIGPIPE (a write
// to the terminal reports a lost reader itself).
constexpr std::array<int, 12> kFatalSignals{SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,
                                            SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR};
// The loaded ncurses: open() loads it before anything else here runs.
const detail::CursesApi& nc() { return *detail::cursesLibrary(); }

// Longer than any key sequence; the rest of a paste stays with ncurses.
constexpr std::size_t kEscapeTailLimit = 32;

// What the signal handlers and the terminate handler need, prepared while it is still safe
// to allocate: the terminal's reset sequence, the saved tty modes and the last painted screen.
// The screen is double-buffered so that a handler never reads a half-copied one: a paint
// fills the idle slot and then publishes it.
struct EmergencyState {
  termios savedModes{};
  bool haveSavedModes = false;
  std::array<char, 256> reset{};
  std::size_t resetLength = 0;
  ColourMode mode = ColourMode::monochrome;
  text::OutputCharset charset;
  std::array<Screen, 2> screens{};
  std::atomic<int> shownScreen{-1};
  std::array<char, kMaxScreenDumpBytes> dump{};
  std::array<struct sigaction, kFatalSignals.size()> previousActions{};
  std::terminate_handler previousTerminate = nullptr;
  volatile std::sig_atomic_t restored = 0;
};

EmergencyState emergency;

// Async-signal-safe: only tcsetattr, write and plain memory.
void restoreTerminalInEmergency() noexcept {
  if (emergency.restored) return;
  emergency.restored = 1;
  const int savedErrno = errno;
  if (emergency.haveSavedModes) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &emergency.savedModes);
  writeAll(STDOUT_FILENO, std::string_view(emergency.reset.data(), emergency.resetLength));
  const int shown = emergency.shownScreen.load();
  if (shown >= 0) {
    const std::size_t length = renderScreenInto(emergency.screens[static_cast<std::size_t>(shown)],
                                                RowsShown::upToLastNonBlank, emergency.mode, emergency.dump,
                                                emergency.charset);
    writeAll(STDOUT_FILENO, std::string_view(emergency.dump.data(), length));
  }
  errno = savedErrno;
}

extern "C" void onFatalSignal(int signalNumber) {
  restoreTerminalInEmergency();
  removeTemporaryFilesOnSignal();
  // Die of the signal itself, so the parent sees the usual status.
  dieOfSignal(signalNumber);
}

void onTerminate() {
  restoreTerminalInEmergency();
  if (emergency.previousTerminate != nullptr) emergency.previousTerminate();
  std::abort();
}

void appendCapability(const char* name) {
  const char* value = nc().tigetstr(name);
  // tigetstr gives (char*)-1 for a name that is not a string capability.
  if (value == nullptr || reinterpret_cast<std::intptr_t>(value) == -1) return;
  const std::size_t length = std::strlen(value);
  if (emergency.resetLength + length > emergency.reset.size()) return;
  std::memcpy(emergency.reset.data() + emergency.resetLength, value, length);
  emergency.resetLength += length;
}

void installEmergencyHandlers() {
  emergency.resetLength = 0;
  for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) appendCapability(name);
  emergency.restored = 0;
  struct sigaction action {};
  action.sa_handler = onFatalSignal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    ::sigaction(kFatalSignals[i], &action, &emergency.previousActions[i]);
  }
  emergency.previousTerminate = std::set_terminate(onTerminate);
}

void removeEmergencyHandlers() {
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    ::sigaction(kFatalSignals[i], &emergency.previousActions[i], nullptr);
  }
  std::set_terminate(emergency.previousTerminate);
  emergency.shownScreen = -1;
}

// ncurses writes in the character type of the locale: the user's, so that a terminal set up
// for an 8-bit set (or plain ASCII, LANG=C) gets that set's bytes and never UTF-8, whose bytes
// 128-159 it would obey as control characters. A locale the system does not know gives UTF-8.
// Only LC_CTYPE is taken from the environment, so that number formatting stays in the C locale.
text::OutputCharset useTerminalCharacterType() {
  const char* const chosen = std::setlocale(LC_CTYPE, "");
  const char* const codeset = chosen != nullptr ? nl_langinfo(CODESET) : nullptr;
  if (codeset == nullptr || std::strcmp(codeset, "UTF-8") == 0) {
    if (codeset == nullptr) std::setlocale(LC_CTYPE, "C.UTF-8");
    return text::OutputCharset::utf8();
  }
  return text::OutputCharset::ofLocale(chosen);
}

bool noColourRequested() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && *value != '\0';
}

void setUpColours(ColourMode mode) {
  if (mode == ColourMode::monochrome) return;
  nc().assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  for (int pair = 1; pair < pairCount(mode); ++pair) {
    const PairColours colours = pairColours(static_cast<short>(pair));
    nc().init_pair(static_cast<short>(pair), static_cast<short>(cursesColour(colours.foreground)),
                   static_cast<short>(cursesColour(colours.background)));
  }
}

// What stands for a glyph the terminal cannot show: the replacement character, or "?" where
// the character set has none.
wchar_t replacementIn(const text::OutputCharset& charset) { return charset.isUtf8() ? L'\uFFFD' : L'?'; }

// A glyph ncurses can place: control characters, bidirectional overrides, glyphs no terminal
// shows and glyphs the terminal's character set has no form of are painted as the replacement.
wchar_t printable(char32_t glyph, const text::OutputCharset& charset) {
  const auto wide = static_cast<wchar_t>(glyph);
  std::array<char, 4> bytes{};
  if (charset.encode(glyph, bytes) == 0 || ::wcwidth(wide) < 0) return replacementIn(charset);
  return wide;
}

// Paints `glyph` with the cell's marks over it at the terminal's row and column; a
// double-width glyph also covers the column after it.
void putCell(int row, int column, wchar_t glyph, const Cell& cell, const CellLook& look) {
  std::array<wchar_t, kMaxMarks + 2> text{};
  std::size_t length = 0;
  text[length++] = glyph;
  for (const char32_t mark : cell.marks) {
    if (mark != 0 && ::wcwidth(static_cast<wchar_t>(mark)) == 0) text[length++] = static_cast<wchar_t>(mark);
  }
  attr_t attributes = A_NORMAL;
  if (look.bold) attributes |= A_BOLD;
  if (look.reverse) attributes |= A_REVERSE;
  cchar_t painted{};
  if (nc().setcchar(&painted, text.data(), attributes, look.pair, nullptr) == ERR) {
    text[1] = L'\0';
    nc().setcchar(&painted, text.data(), attributes, look.pair, nullptr);
  }
  // The bottom-right cell reports ERR (the cursor cannot move past it) but is written.
  nc().mvwadd_wch(*nc().stdscr, row, column, &painted);
}

}  // namespace

std::unique_ptr<CursesBackend> CursesBackend::open(const std::string& terminalName) {
  if (detail::cursesLibrary() == nullptr) return nullptr;
  const text::OutputCharset charset = useTerminalCharacterType();
  emergency.charset = charset;
  emergency.haveSavedModes = ::tcgetattr(STDIN_FILENO, &emergency.savedModes) == 0;
  SCREEN* terminal = nc().newterm(terminalName.c_str(), stdout, stdin);
  if (terminal == nullptr) return nullptr;
  nc().set_term(terminal);
  nc().cbreak();
  nc().noecho();
  nc().nonl();
  nc().keypad(*nc().stdscr, TRUE);
  nc().set_escdelay(25);
  // The keypad's Enter where terminfo does not describe it (tmux-256color, screen).
  nc().define_key("\033OM", KEY_ENTER);

  const bool noColour = noColourRequested();
  if (nc().has_colors() && !noColour) nc().start_color();
  const ColourMode mode = chooseColourMode({nc().has_colors(), *nc().COLORS, *nc().COLOR_PAIRS, noColour});
  setUpColours(mode);
  emergency.mode = mode;
  installEmergencyHandlers();
  return std::unique_ptr<CursesBackend>(new CursesBackend(mode, terminal, charset));
}

CursesBackend::~CursesBackend() { close(); }

void CursesBackend::close() noexcept {
  if (!open_) return;
  open_ = false;
  nc().endwin();
  if (emergency.haveSavedModes) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &emergency.savedModes);
  nc().delscreen(static_cast<SCREEN*>(terminal_));
  removeEmergencyHandlers();
}

// One screen row on one terminal row. A double-width glyph and the continuation cell after it
// are painted together; a glyph the model gives one cell is painted narrow, so columns stay
// where the model has them and no glyph overwrites half of another.
void CursesBackend::paintRow(const Screen& screen, int row, int terminalRow, int columnsShown) {
  for (int column = 1; column <= columnsShown; ++column) {
    const Cell& cell = screen.at(row, column);
    const CellLook look = cellLook(mode_, cell);
    if (cell.glyph == kWideContinuation) {
      putCell(terminalRow, column - 1, L' ', Cell{}, look);  // its glyph is gone
      continue;
    }
    wchar_t glyph = printable(cell.glyph, charset_);
    const int width = ::wcwidth(glyph);
    const bool pairedWithNext =
        column < columnsShown && screen.at(row, column + 1).glyph == kWideContinuation;
    if (width == 2 && pairedWithNext) {
      putCell(terminalRow, column - 1, glyph, cell, look);
      ++column;
      continue;
    }
    if (width != 1) glyph = replacementIn(charset_);
    putCell(terminalRow, column - 1, glyph, cell, look);
  }
}

void CursesBackend::paint(const Screen& screen) {
  nc().werase(*nc().stdscr);
  const int lines = *nc().LINES;
  const int columns = *nc().COLS;
  showsLastRows_ = showsLastRows(painted_, screen, showsLastRows_);
  painted_ = screen;
  const bool wideEnough = columns >= kScreenColumns;
  const bool oneRowShort = wideEnough && lines == kScreenRows - 1;
  const bool tooSmall = !oneRowShort && (lines < kScreenRows || !wideEnough);
  // A small terminal keeps its last row for the notice; one only a row short shows the 24
  // rows the user needs now, without a notice.
  const int rowsShown = tooSmall ? std::min(kScreenRows, lines - 1) : std::min(kScreenRows, lines);
  const int firstRow = oneRowShort && showsLastRows_ ? 2 : 1;
  const int columnsShown = std::min(kScreenColumns, columns);
  for (int shown = 0; shown < rowsShown; ++shown) paintRow(screen, firstRow + shown, shown, columnsShown);
  if (tooSmall && lines > 0) {
    nc().wattr_set(*nc().stdscr, A_REVERSE, 0, nullptr);
    nc().mvwaddnstr(*nc().stdscr, lines - 1, 0, kTooSmallNotice.data(),
                    std::min(static_cast<int>(kTooSmallNotice.size()), columns));
    nc().wattr_set(*nc().stdscr, A_NORMAL, 0, nullptr);
  }
  const int cursorRow = screen.cursorRow - firstRow + 1;
  const bool cursorShown = cursorRow >= 1 && cursorRow <= rowsShown && screen.cursorColumn >= 1 &&
                           screen.cursorColumn <= columnsShown;
  nc().curs_set(cursorShown ? 1 : 0);
  if (cursorShown) nc().wmove(*nc().stdscr, cursorRow - 1, screen.cursorColumn - 1);
  nc().wrefresh(*nc().stdscr);
}

// ncurses hands over an ESC it cannot match to a key of the terminfo entry and then the rest
// of the sequence as ordinary characters: keypad digits in application mode (ESC O t) would
// otherwise be read as the letter keys O and t. What is already waiting is read at once and
// decoded as bytes; a function key among it goes back to ncurses.
void CursesBackend::readEscapeTail() {
  std::string bytes(1, '\x1b');
  nc().nodelay(*nc().stdscr, TRUE);
  while (bytes.size() < kEscapeTailLimit) {
    wint_t code = 0;
    const int status = nc().wget_wch(*nc().stdscr, &code);
    if (status == ERR) break;
    if (status == KEY_CODE_YES) {
      nc().ungetch(static_cast<int>(code));
      break;
    }
    std::array<char, 4> utf8{};
    const std::size_t length = glyphs::encodeUtf8(static_cast<char32_t>(code), utf8);
    bytes.append(utf8.data(), length);
  }
  nc().nodelay(*nc().stdscr, FALSE);
  escapeTail_.feed(bytes);
}

std::string CursesBackend::waitKey(const Screen& screen) {
  const int idle = emergency.shownScreen.load() == 0 ? 1 : 0;
  emergency.screens[static_cast<std::size_t>(idle)] = screen;
  emergency.shownScreen = idle;
  paint(screen);
  while (true) {
    if (auto key = escapeTail_.next(true)) return std::move(*key);
    wint_t code = 0;
    errno = 0;
    const int status = nc().wget_wch(*nc().stdscr, &code);
    if (status == ERR) {
      if (errno == EINTR) continue;
      // The terminal has gone: no key will come.
      throw InputEnded{};
    }
    if (status == KEY_CODE_YES && code == KEY_RESIZE) {
      // The terminal may have reflowed what it showed: send every cell again.
      nc().clearok(*nc().curscr, TRUE);
      paint(screen);
      continue;
    }
    if (status != KEY_CODE_YES && code == L'\x1b') {
      readEscapeTail();
      continue;
    }
    if (auto key = keyFromCurses(status == KEY_CODE_YES, static_cast<std::uint32_t>(code)))
      return std::move(*key);
  }
}

}  // namespace pel::terminal
